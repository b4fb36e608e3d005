#include "ui/win32/picture.h"

#include "form/mainformtable.h"
#include "resources/windows/resource.h"

#include <wincodec.h>

namespace voltrane::win32 {

namespace {

struct Resource {
    const void *data = nullptr;
    DWORD size = 0;
};

Resource findResource(HINSTANCE instance, int id)
{
    HRSRC info = FindResourceW(instance, MAKEINTRESOURCEW(id), RT_RCDATA);
    if (!info)
        return {};
    HGLOBAL loaded = LoadResource(instance, info);  // part of the image: never freed
    return loaded ? Resource{LockResource(loaded), SizeofResource(instance, info)} : Resource{};
}

}  // namespace

BitmapHandle loadPicture(HINSTANCE instance, int width, int height)
{
    if (width <= 0 || height <= 0)
        return {};
    // The double rendering is sharper once the picture is drawn larger than
    // its natural size; shrinking it does no harm either.
    const Resource png = findResource(instance, width > form::controlRow(form::Control::ImgInductor).rect.width ? IDR_INDUCTOR_PICTURE_2X
                                                                                          : IDR_INDUCTOR_PICTURE);
    if (!png.data)
        return {};

    ComPtr<IWICImagingFactory> factory;
    ComPtr<IWICStream> stream;
    ComPtr<IWICBitmapDecoder> decoder;
    ComPtr<IWICBitmapFrameDecode> frame;
    ComPtr<IWICFormatConverter> converter;
    ComPtr<IWICBitmapScaler> scaler;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void **>(factory.out())))
        || FAILED(factory->CreateStream(stream.out()))
        || FAILED(stream->InitializeFromMemory(static_cast<BYTE *>(const_cast<void *>(png.data)), png.size))
        || FAILED(factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                                   decoder.out()))
        || FAILED(decoder->GetFrame(0, frame.out()))
        // Premultiplied before scaling, so that no colour bleeds out of the
        // transparent pixels into the edges.
        || FAILED(factory->CreateFormatConverter(converter.out()))
        || FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr,
                                        0.0, WICBitmapPaletteTypeCustom))
        || FAILED(factory->CreateBitmapScaler(scaler.out()))
        || FAILED(scaler->Initialize(converter.get(), static_cast<UINT>(width), static_cast<UINT>(height),
                                     WICBitmapInterpolationModeFant)))
        return {};

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down, as WIC hands out the rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void *bits = nullptr;
    BitmapHandle bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap || !bits)
        return {};
    const UINT stride = static_cast<UINT>(width) * 4;
    if (FAILED(scaler->CopyPixels(nullptr, stride, stride * static_cast<UINT>(height), static_cast<BYTE *>(bits))))
        return {};
    return bitmap;
}

void drawPicture(HDC dc, HBITMAP picture, int x, int y)
{
    BITMAP bitmap{};
    if (!picture || !GetObjectW(picture, sizeof(bitmap), &bitmap))
        return;
    HDC memory = CreateCompatibleDC(dc);
    if (!memory)
        return;
    HGDIOBJ previous = SelectObject(memory, picture);
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(dc, x, y, bitmap.bmWidth, bitmap.bmHeight, memory, 0, 0, bitmap.bmWidth, bitmap.bmHeight, blend);
    SelectObject(memory, previous);
    DeleteDC(memory);
}

}  // namespace voltrane::win32
