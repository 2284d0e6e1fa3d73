// GLSL ES 3.00 sources of the world renderer: the sky behind everything and the one shader
// that draws every mesh (lit, ghost, flat, outline and see-through passes picked by uMode).
#pragma once

namespace Render::WorldShaders {

// uMode values shared by the C++ side and the fragment shader.
inline constexpr int kLit = 0;
inline constexpr int kGhost = 1;
inline constexpr int kUnlit = 2;
inline constexpr int kOutline = 3;
inline constexpr int kLitFade = 4;      // lit, with the colour's alpha (particles)
inline constexpr int kGhostHidden = 5;  // the part of the ghost behind something solid
inline constexpr int kGhostEdge = 6;    // the ghost's outline
inline constexpr int kMaxShadows = 2;

inline constexpr const char* kSkyVertex = R"(#version 300 es
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

inline constexpr const char* kSkyFragment = R"(#version 300 es
precision highp float;
in vec2 vNdc;
uniform mat4 uInvViewProj;
uniform vec3 uHorizon;
uniform vec3 uTop;
uniform vec3 uSunDir;
out vec4 oColor;
void main() {
    vec4 a = uInvViewProj * vec4(vNdc, -1.0, 1.0);
    vec4 b = uInvViewProj * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(b.xyz / b.w - a.xyz / a.w);
    float up = dir.y;
    vec3 c = mix(uHorizon, uTop, pow(smoothstep(-0.02, 0.75, up), 0.7));
    // A soft warm band just above the horizon and a faint glow towards the sun.
    c += vec3(0.06, 0.04, 0.0) * (1.0 - smoothstep(0.0, 0.18, abs(up - 0.03)));
    c += vec3(0.25, 0.2, 0.1) * pow(max(dot(dir, uSunDir), 0.0), 24.0);
    oColor = vec4(c, 1.0);
}
)";

inline constexpr const char* kMeshVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    gl_Position = uViewProj * world;
}
)";

inline constexpr const char* kMeshFragment = R"(#version 300 es
precision highp float;
in vec3 vWorld;
in vec3 vNormal;
uniform int uMode;
uniform vec4 uColor;
uniform float uSpecular;
uniform vec3 uCameraPos;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uFogColor;
uniform vec2 uFog;
uniform vec4 uShadows[2];
uniform int uShadowCount;
out vec4 oColor;

// Darkening of an upward surface below a shadow caster: a soft disc under it.
float BlobShadow(vec3 n) {
    float shade = 1.0;
    for (int i = 0; i < 2; ++i) {
        if (i >= uShadowCount) break;
        vec4 s = uShadows[i];
        float below = s.y - vWorld.y;
        if (n.y < 0.6 || below < -0.05) continue;
        float d = length(vWorld.xz - s.xz) / s.w;
        float k = (1.0 - smoothstep(0.3, 1.0, d)) * clamp(1.0 - below / 4.0, 0.0, 1.0);
        shade *= 1.0 - 0.42 * k;
    }
    return shade;
}

vec3 Lit(vec3 base, vec3 n, vec3 v) {
    vec3 l = -uLightDir;
    float diffuse = max(dot(n, l), 0.0);
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    float shine = uSpecular * pow(max(dot(n, normalize(l + v)), 0.0), 40.0);
    return (base * (ambient + uLightColor * diffuse) + uLightColor * shine) * BlobShadow(n);
}

void main() {
    vec3 n = normalize(vNormal);
    vec3 toEye = uCameraPos - vWorld;
    float dist = length(toEye);
    vec3 v = toEye / max(dist, 1e-4);
    vec3 base = uColor.rgb;
    vec3 c;
    float alpha = 1.0;
    if (uMode == 2 || uMode == 3) {
        c = base;
    } else if (uMode == 5) {
        c = mix(base, vec3(1.0), 0.35);
        alpha = 0.22;
    } else if (uMode == 6) {
        c = base * 0.6;
        alpha = 0.9;
    } else {
        c = Lit(base, n, v);
        if (uMode == 4) {
            alpha = uColor.a;
            c = mix(c, base * 1.2 + 0.1, 0.5);  // particles glow a little
        }
        if (uMode == 1) {
            // Saturated body, a bright rim that thickens the outline of the shape.
            float rim = pow(1.0 - abs(dot(n, v)), 1.6);
            vec3 body = mix(base, c, 0.45) * 1.08;
            c = mix(body, mix(base, vec3(1.0), 0.6), smoothstep(0.25, 0.9, rim));
            alpha = 0.45 + 0.5 * smoothstep(0.35, 0.95, rim);
        }
    }
    if (uFog.y > uFog.x) c = mix(c, uFogColor, clamp((dist - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0));
    oColor = vec4(c, alpha);
}
)";

}  // namespace Render::WorldShaders
