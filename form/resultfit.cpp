#include "form/resultfit.h"

namespace voltrane::form {

ResultFit fitResult(int available, int designPixelSize, const std::function<int(int)> &measure)
{
    for (int size = designPixelSize; size >= kMinResultPixelSize; --size) {
        if (measure(size) <= available)
            return {size, true};
    }
    return {designPixelSize < kMinResultPixelSize ? designPixelSize : kMinResultPixelSize, false};
}

}  // namespace voltrane::form
