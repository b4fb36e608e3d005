#include "ui/win32/comapartment.h"

#include <objbase.h>

namespace voltrane::win32 {

namespace {

// The program has one GUI thread; the state is that thread's.
enum class Apartment { NotTried, Entered, Unavailable };
Apartment apartment = Apartment::NotTried;

}  // namespace

bool enterComApartment()
{
    if (apartment == Apartment::NotTried)
        apartment = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE))
                        ? Apartment::Entered
                        : Apartment::Unavailable;
    return apartment == Apartment::Entered;
}

void leaveComApartment()
{
    if (apartment == Apartment::Entered)
        CoUninitialize();
    apartment = Apartment::NotTried;
}

}  // namespace voltrane::win32
