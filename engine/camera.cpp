/*
 * Derives the renderer's view and projection matrices and the light's direction from the node's
 * pose and the public fields on each call, caching nothing.
 */
#include "engine/camera.h"

#include <cmath>

namespace Engine {

Mat4 Camera::ViewMatrix() const {
    const Node& n = node();
    Vec3 right = n.right(), up = n.up(), back = -n.forward(), p = n.position();
    Mat4 view(1);
    for (int i = 0; i < 3; ++i) {
        // glm indexes the column first, so the axes become rows here: the transpose, which inverts
        // a rotation.
        view[i][0] = right[i];
        view[i][1] = up[i];
        view[i][2] = back[i];
    }
    view[3] = Vec4(-glm::dot(right, p) - shake.x, -glm::dot(up, p) - shake.y,
                   -glm::dot(back, p) - shake.z, 1);
    return view;
}

Mat4 Camera::ProjectionMatrix(float aspect) const {
    float a = aspect > 0 && std::isfinite(aspect) ? aspect : 1;
    float fov = Clamp(fieldOfView, 1.0f, 179.0f);
    float nearZ = nearClip > 0 ? nearClip : 0.01f;
    // With nearClip 0.3 and farClip 0.1 the far plane becomes 0.6.
    float farZ = farClip > nearZ ? farClip : nearZ * 2;
    return glm::perspective(glm::radians(fov), a, nearZ, farZ);
}

Vec3 DirectionalLight::direction() const {
    return glm::normalize(node().forward());
}

}  // namespace Engine
