/*
 * Picks a noun's form by the number's last two digits.
 */
#include "form/words.h"

#include <cmath>

namespace voltrane::form {

const char *pluralOf(double n, const char *one, const char *few, const char *many)
{
    const double tens = std::fmod(n, 100), units = std::fmod(n, 10);
    if (units == 1 && tens != 11)
        return one;
    // 112 gives units 2 but tens 12, so it takes many.
    if (units >= 2 && units <= 4 && (tens < 12 || tens > 14))
        return few;
    return many;
}

}  // namespace voltrane::form
