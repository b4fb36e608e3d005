/*
 * Puts names, descriptions and roles on window controls through the accessibility property service
 * and keeps a list of the controls it succeeded with, so that forget() can clear them together.
 * start() has to succeed first; until then the setters and itemOf() make no service call. A setter
 * lists a control only after the service has accepted the property.
 */
#include "ui/win32/annotations.h"

#include "ui/win32/comapartment.h"

#include <algorithm>
#include <iterator>

namespace voltrane::win32 {

bool Annotations::start()
{
    if (started())
        return true;
    // The result is not looked at: whether the service can be reached is decided by
    // CoCreateInstance alone.
    enterComApartment();
    return SUCCEEDED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                                      reinterpret_cast<void **>(service_.out())));
}

void Annotations::annotated(HWND control)
{
    // A control given both a name and a role is listed once, so forget() clears it once.
    if (std::find(annotated_.begin(), annotated_.end(), control) == annotated_.end())
        annotated_.push_back(control);
}

void Annotations::setName(HWND control, const std::wstring &name)
{
    if (started()
        && SUCCEEDED(service_->SetHwndPropStr(control, OBJID_CLIENT, CHILDID_SELF, PROPID_ACC_NAME, name.c_str())))
        annotated(control);
}

void Annotations::setDescription(HWND control, const std::wstring &description)
{
    if (!started())
        return;
    if (description.empty()) {
        MSAAPROPID property = PROPID_ACC_DESCRIPTION;
        // The control stays in annotated_, since a name or a role set on it may remain.
        service_->ClearHwndProps(control, OBJID_CLIENT, CHILDID_SELF, &property, 1);
    } else if (SUCCEEDED(service_->SetHwndPropStr(control, OBJID_CLIENT, CHILDID_SELF, PROPID_ACC_DESCRIPTION,
                                                  description.c_str()))) {
        annotated(control);
    }
}

void Annotations::setRole(HWND control, LONG role)
{
    if (!started())
        return;
    VARIANT value{};
    value.vt = VT_I4;
    value.lVal = role;
    if (SUCCEEDED(service_->SetHwndProp(control, OBJID_CLIENT, CHILDID_SELF, PROPID_ACC_ROLE, value)))
        annotated(control);
}

void Annotations::setDescriptionServer(HWND control, IAccPropServer *server)
{
    const MSAAPROPID described[] = {PROPID_ACC_DESCRIPTION};
    if (started()
        && SUCCEEDED(service_->SetHwndPropServer(control, OBJID_CLIENT, CHILDID_SELF, described, 1, server,
                                                 ANNO_CONTAINER)))
        annotated(control);
}

bool Annotations::itemOf(const BYTE *identity, DWORD length, DWORD &child) const
{
    // Both are outputs the call needs and nobody reads. Without a service the && stops before the
    // call, and child keeps the caller's value.
    HWND window = nullptr;
    DWORD object = 0;
    return started() && SUCCEEDED(service_->DecomposeHwndIdentityString(identity, length, &window, &object, &child));
}

void Annotations::forget()
{
    // (A server's property is cleared as a value's is.)
    MSAAPROPID properties[] = {PROPID_ACC_NAME, PROPID_ACC_DESCRIPTION, PROPID_ACC_ROLE};
    // Without a service the list is empty, so the null service_ is not used here.
    for (HWND control : annotated_)
        service_->ClearHwndProps(control, OBJID_CLIENT, CHILDID_SELF, properties,
                                 static_cast<int>(std::size(properties)));
    annotated_.clear();
}

}  // namespace voltrane::win32
