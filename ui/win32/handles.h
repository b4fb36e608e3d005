#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

// Owners for the handles the front-end creates: each is released exactly once,
// by its owner, whatever way the owner goes.
namespace voltrane::win32 {

struct GdiObjectDeleter {
    void operator()(HGDIOBJ object) const noexcept
    {
        if (object)
            DeleteObject(object);
    }
};
using FontHandle = std::unique_ptr<std::remove_pointer_t<HFONT>, GdiObjectDeleter>;
using BitmapHandle = std::unique_ptr<std::remove_pointer_t<HBITMAP>, GdiObjectDeleter>;
using PenHandle = std::unique_ptr<std::remove_pointer_t<HPEN>, GdiObjectDeleter>;
using BrushHandle = std::unique_ptr<std::remove_pointer_t<HBRUSH>, GdiObjectDeleter>;

struct KernelHandleDeleter {
    void operator()(HANDLE handle) const noexcept
    {
        if (handle && handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
};
using KernelHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, KernelHandleDeleter>;

// A COM interface pointer, released when it goes.
template <typename Interface>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(const ComPtr &) = delete;
    ComPtr &operator=(const ComPtr &) = delete;
    ~ComPtr()
    {
        if (p_)
            p_->Release();
    }
    Interface *get() const { return p_; }
    Interface *operator->() const { return p_; }
    // For the functions that hand out an interface through Interface**.
    Interface **out()
    {
        if (p_)
            p_->Release();
        p_ = nullptr;
        return &p_;
    }

private:
    Interface *p_ = nullptr;
};

// An object selected into a device context for as long as this lives.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(dc && object ? SelectObject(dc, object) : nullptr) {}
    SelectedObject(const SelectedObject &) = delete;
    SelectedObject &operator=(const SelectedObject &) = delete;
    ~SelectedObject()
    {
        if (dc_ && previous_)
            SelectObject(dc_, previous_);
    }

private:
    HDC dc_;
    HGDIOBJ previous_;
};

// A device context with a font selected for measuring; the font is
// deselected when it goes (a font selected into a context cannot be deleted).
class MeasuringDc {
public:
    MeasuringDc(HDC dc, HFONT font) : dc_(dc)
    {
        if (dc_ && font)
            previous_ = SelectObject(dc_, font);
    }
    MeasuringDc(const MeasuringDc &) = delete;
    MeasuringDc &operator=(const MeasuringDc &) = delete;
    ~MeasuringDc()
    {
        if (dc_ && previous_)
            SelectObject(dc_, previous_);
    }
    HDC get() const { return dc_; }

private:
    HDC dc_;
    HGDIOBJ previous_ = nullptr;
};

}  // namespace voltrane::win32
