// GLSL ES 3.00 sources of the world renderer: the sky behind everything (gradient, sun,
// distant hills and drifting clouds), the one shader that draws every mesh (lit, ghost,
// flat, outline and see-through passes picked by uMode, with the procedural patterns of
// Engine::Pattern), and the screen overlay (a tint and speed streaks).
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

// A full-screen triangle; vNdc runs from -1 to 1 over the screen.
inline constexpr const char* kScreenVertex = R"(#version 300 es
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Value noise shared by the sky and the patterns.
#define SQUASH_NOISE                                                               \
    "float Hash(vec2 p) {\n"                                                       \
    "    p = fract(p * vec2(123.34, 456.21));\n"                                   \
    "    p += dot(p, p + 45.32);\n"                                                \
    "    return fract(p.x * p.y);\n"                                               \
    "}\n"                                                                          \
    "float Noise(vec2 p) {\n"                                                      \
    "    vec2 i = floor(p), f = fract(p);\n"                                       \
    "    f = f * f * (3.0 - 2.0 * f);\n"                                           \
    "    return mix(mix(Hash(i), Hash(i + vec2(1, 0)), f.x),\n"                    \
    "               mix(Hash(i + vec2(0, 1)), Hash(i + vec2(1, 1)), f.x), f.y);\n" \
    "}\n"

// The sky's full-screen triangle: each corner's view ray, the camera's position taken from
// the point where the ray meets the far plane (P / w - C is linear across the screen as
// P - C w), so the fragments only normalize it.
inline constexpr const char* kSkyVertex = R"(#version 300 es
uniform mat4 uInvViewProj;
uniform vec3 uCameraPos;
out vec3 vRay;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vec4 far = uInvViewProj * vec4(p, 1.0, 1.0);
    vRay = far.xyz - uCameraPos * far.w;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

inline constexpr const char* kSkyFragment =
    "#version 300 es\n"
    "precision highp float;\n" SQUASH_NOISE R"(
in vec3 vRay;
uniform vec3 uHorizon;
uniform vec3 uTop;
uniform vec3 uSunDir;
uniform vec4 uHills;
uniform float uClouds;
uniform float uTime;
out vec4 oColor;

// Hill tops along the horizon: heights above it (in the view direction's y) as a smooth
// function of the direction round the horizon, seamless all the way round.
float Ridge(vec3 dir, float scale, float seed) {
    vec2 round = normalize(dir.xz + vec2(1e-5)) * scale + seed;
    return Noise(round);
}

void main() {
    vec3 dir = normalize(vRay);
    float up = dir.y;
    vec3 c = mix(uHorizon, uTop, pow(smoothstep(-0.02, 0.75, up), 0.7));
    // A soft warm band just above the horizon and a glow towards the sun.
    c += vec3(0.06, 0.04, 0.0) * (1.0 - smoothstep(0.0, 0.18, abs(up - 0.03)));
    c += vec3(0.25, 0.2, 0.1) * pow(max(dot(dir, uSunDir), 0.0), 24.0);
    // Drifting clouds on a high flat layer; nearer the horizon they thin out.
    if (uClouds > 0.0 && up > 0.0) {
        vec2 uv = dir.xz / (up + 0.12) * 0.9 + vec2(uTime * 0.012, uTime * 0.004);
        float n = Noise(uv * 1.3);
        float cover = smoothstep(1.0 - uClouds, 1.15 - uClouds * 0.6, n);
        cover *= smoothstep(0.0, 0.12, up);
        vec3 cloud = mix(vec3(0.86, 0.89, 0.96), vec3(1.0), smoothstep(0.45, 0.9, n));
        c = mix(c, cloud, cover * 0.9);
    }
    // A range of distant hills, hazy with distance, darker at their feet.
    if (uHills.a > 0.0) {
        float ridge = Ridge(dir, 3.1, 7.0);
        float top = 0.006 + 0.075 * ridge * ridge;
        float w = fwidth(up) * 1.5;
        vec3 hill = mix(uHills.rgb, uHorizon, 0.25 + 0.3 * smoothstep(top - 0.06, top, up));
        c = mix(c, hill, uHills.a * (1.0 - smoothstep(top - w, top + w, up)));
    }
    // Below the horizon: a pale sea of cloud far beneath the track.
    c = mix(c, mix(uHorizon, vec3(1.0), 0.45), smoothstep(0.0, 0.25, -up));
    oColor = vec4(c, 1.0);
}
)";

inline constexpr const char* kMeshVertex = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProj;
uniform mat4 uLocal;
uniform mat3 uLocalNormal;
out vec3 vWorld;
out vec3 vNormal;
out vec3 vLocal;
out vec3 vLocalNormal;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    vLocal = (uLocal * vec4(aPosition, 1.0)).xyz;
    vLocalNormal = uLocalNormal * aNormal;
    gl_Position = uViewProj * world;
}
)";

inline constexpr const char* kMeshFragment =
    "#version 300 es\n"
    "precision highp float;\n" SQUASH_NOISE R"(
in vec3 vWorld;
in vec3 vNormal;
in vec3 vLocal;
in vec3 vLocalNormal;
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
uniform mediump sampler2DArray uPatterns;
uniform float uLayer;
uniform int uDirected;
uniform int uGradient;
uniform vec3 uPatternColor;
uniform float uPatternScale;
uniform vec3 uPatternDir;
uniform vec3 uMeshOffset;
uniform vec3 uMeshSize;
uniform float uEmission;
uniform float uGlow;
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

// The two node-local axes across the axis the surface faces most.
vec2 FaceUv(vec3 p, vec3 n) {
    vec3 a = abs(n);
    if (a.x >= a.y && a.x >= a.z) return p.zy;
    if (a.y >= a.z) return p.xz;
    return p.xy;
}

// The material's pattern over `base`, looked up in its layer of the pattern pictures (a
// gradient is worked out over the mesh instead). PATTERNED is defined to 0 for the plain
// program, which draws the colour alone.
vec3 Pattern(vec3 base) {
#if PATTERNED
    if (uGradient == 1) {
        vec3 unit = (vLocal - uMeshOffset) / uMeshSize;
        return mix(base, uPatternColor, smoothstep(-0.35, 0.35, dot(unit, uPatternDir)));
    }
    vec3 p = vLocal / uPatternScale;
    vec3 n = normalize(vLocalNormal);
    vec3 across = cross(n, uPatternDir);
    float l = length(across);
    vec2 directed = vec2(l > 0.1 ? dot(p, across / l) : 0.0, dot(p, uPatternDir));
    vec2 uv = uDirected == 1 ? directed : FaceUv(p, n);
    vec2 t = texture(uPatterns, vec3(uv, uLayer)).rg;
    return mix(base, uPatternColor, t.r) * (t.g * 2.0);
#else
    return base;
#endif
}

void main() {
    vec3 n = normalize(vNormal);
    vec3 toEye = uCameraPos - vWorld;
    float dist = length(toEye);
    vec3 v = toEye / max(dist, 1e-4);
    vec3 base = uColor.rgb;
    if (uMode != 3 && uMode != 6) base = Pattern(base);
    vec3 c;
    float alpha = 1.0;
    if (uMode == 2 || uMode == 3) {
        c = base;
    } else if (uMode == 5) {
        c = mix(base, vec3(1.0), 0.35);
        alpha = 0.22;
    } else if (uMode == 6) {
        c = mix(base * 0.6, vec3(1.0, 0.97, 0.75), uGlow);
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
        c = mix(c, base, uEmission);
    }
    if (uFog.y > uFog.x) c = mix(c, uFogColor, clamp((dist - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0));
    oColor = vec4(c, alpha);
}
)";

// Over the finished world: a tint and, towards the edges, streaks rushing outwards.
inline constexpr const char* kOverlayFragment =
    "#version 300 es\n"
    "precision highp float;\n" SQUASH_NOISE R"(
in vec2 vNdc;
uniform vec4 uTint;
uniform float uLines;
uniform float uTime;
uniform float uAspect;
out vec4 oColor;
void main() {
    vec2 p = vNdc * vec2(uAspect, 1.0);
    float r = length(p);
    float angle = atan(p.y, p.x);
    float ray = floor(angle * 38.0);
    float seed = Hash(vec2(ray, 3.0));
    float dash = fract(r * 0.9 - uTime * (2.2 + 1.6 * seed) + seed * 7.0);
    float streak = step(0.55, seed) * smoothstep(0.0, 0.1, dash) * (1.0 - smoothstep(0.35, 0.5, dash));
    float edge = smoothstep(0.45, 1.1, r);
    float lines = streak * edge * uLines;
    // The tint is strongest at the edges, so the middle of the track stays clear.
    float tint = uTint.a * (0.45 + 0.55 * edge);
    vec3 c = mix(uTint.rgb, vec3(1.0, 0.98, 0.9), lines / max(lines + tint, 1e-4));
    oColor = vec4(c, clamp(tint + lines * 0.75, 0.0, 1.0));
}
)";

#undef SQUASH_NOISE

}  // namespace Render::WorldShaders
