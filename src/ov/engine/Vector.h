#ifndef OV_ENGINE_VECTOR_H
#define OV_ENGINE_VECTOR_H

namespace ov {

// Two-component float vector, as the engine's math library provides it.
class Vector {
public:
    Vector() = default;
    Vector(float x, float y) : v{x, y} {}

    Vector operator+(const Vector& other) const {
        return Vector(v[0] + other.v[0], v[1] + other.v[1]);
    }
    float length() const;
    void scalarmult(float factor) {
        v[0] *= factor;
        v[1] *= factor;
    }
    float operator[](int index) const { return v[index]; }

private:
    float v[2] = {0.0f, 0.0f};
};

} // namespace ov

#endif
