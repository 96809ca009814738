#pragma once

namespace fernhollow {

// A canvas position in logical pixels (two reals, stored with a decimal point).
struct Point {
    double x = 0.0;
    double y = 0.0;

    friend bool operator==(const Point&, const Point&) = default;
};

}  // namespace fernhollow
