/*
 * Computes a vector's length with hypot, which avoids overflow in intermediate squares: (3, 4)
 * gives 5.
 */
#include "Vector.h"

#include <cmath>

namespace ov {

float Vector::length() const {
    return std::hypot(v[0], v[1]);
}

} // namespace ov
