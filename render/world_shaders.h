// GLSL ES 3.00 sources of the world renderer: the sky behind everything (gradient, sun,
// distant hills and drifting clouds), the mesh shaders, and the fever overlay (a tint and
// speed streaks).
//
// A software driver runs every branch of a shader for every pixel, so each pass has a
// program of its own that does only its own work: lit surfaces (with or without a pattern),
// flat outlines, the ghost, and the blob shadows laid over the surfaces below a character.
// The variants are one source each, cut by #defines. Fading is not a variant: it costs a
// pixel two blends more, and each program kept costs the driver about 1 MB.
#pragma once

namespace Render::WorldShaders {

// uMode values of the ghost program.
inline constexpr int kGhostBody = 0;
inline constexpr int kGhostHidden = 1;  // the part of the ghost behind something solid
inline constexpr int kGhostEdge = 2;    // the ghost's outline
inline constexpr int kMaxShadows = 2;

// The defines of one mesh program, inserted after the #version line of both its sources.
//   NORMALS    the surface normal and the view vector reach the fragments (lit and ghost)
//   PATTERNED  the node-local position and normal too, for the pattern lookup
//   PATTERN_UV the pattern's coordinates worked out at the corners instead (flat faces,
//              patterns laid along a direction, gradients: there they are linear across
//              each triangle), so the fragments only look them up
//   SHADOW     the world position reaches the fragments (blob shadows)
inline constexpr const char* kLitDefines = "#define NORMALS 1\n";
inline constexpr const char* kLitPatternDefines = "#define NORMALS 1\n#define PATTERNED 1\n";
inline constexpr const char* kLitCornerPatternDefines = "#define NORMALS 1\n#define PATTERN_UV 1\n";
inline constexpr const char* kShadowDefines = "#define SHADOW 1\n";
inline constexpr const char* kNoDefines = "";

// Value noise shared by the sky and the overlay.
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

// The two node-local axes across the axis the surface faces most.
#define SQUASH_FACE_UV                                 \
    "vec2 FaceUv(vec3 p, vec3 n) {\n"                  \
    "    vec3 a = abs(n);\n"                           \
    "    if (a.x >= a.y && a.x >= a.z) return p.zy;\n" \
    "    if (a.y >= a.z) return p.xz;\n"               \
    "    return p.xy;\n"                               \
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

// Every mesh program's vertex shader. The fog is linear in the distance, so it is worked
// out at the corners and only clamped per pixel.
inline constexpr const char* kMeshVertex = R"(#version 300 es
#ifdef PATTERN_UV
)" SQUASH_FACE_UV R"(
uniform mat4 uLocal;
uniform mat3 uLocalNormal;
uniform int uDirected;
uniform int uGradient;
uniform float uPatternScale;
uniform vec3 uPatternDir;
uniform vec3 uMeshOffset;
uniform vec3 uMeshSize;
out vec2 vUv;

// The pattern's coordinates at this corner: along and across the pattern's direction, over
// the face the surface faces most, or (a gradient) how far along the direction it lies.
vec2 PatternUv(vec3 local, vec3 n) {
    if (uGradient == 1) return vec2(dot((local - uMeshOffset) / uMeshSize, uPatternDir), 0.0);
    vec3 p = local / uPatternScale;
    if (uDirected == 1) {
        vec3 across = cross(n, uPatternDir);
        float l = length(across);
        return vec2(l > 0.1 * length(n) ? dot(p, across / l) : 0.0, dot(p, uPatternDir));
    }
    return FaceUv(p, n);
}
#endif
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
// Per instance: where it stands, how its normals turn, its colour and its shine (specular,
// emission).
layout(location = 2) in mat4 aModel;
layout(location = 6) in mat3 aNormalMatrix;
layout(location = 9) in vec4 aColor;
layout(location = 10) in vec2 aShine;
flat out vec4 vColor;
flat out vec2 vShine;
uniform mat4 uViewProj;
uniform vec3 uCameraPos;
uniform vec2 uFog;  // distance where it starts, 1 / its length (0: no fog)
out float vFog;
#ifdef NORMALS
out vec3 vNormal;
out vec3 vToEye;
#endif
#ifdef PATTERNED
uniform mat4 uLocal;
uniform mat3 uLocalNormal;
out vec3 vLocal;
out vec3 vLocalNormal;
#endif
#ifdef SHADOW
out vec3 vWorld;
out float vUp;
#endif
invariant gl_Position;
void main() {
    vec4 world = aModel * vec4(aPosition, 1.0);
    vColor = aColor;
    vShine = aShine;
    vec3 toEye = uCameraPos - world.xyz;
    vFog = (length(toEye) - uFog.x) * uFog.y;
#ifdef NORMALS
    vNormal = aNormalMatrix * aNormal;
    vToEye = toEye;
#endif
#ifdef PATTERNED
    vLocal = (uLocal * vec4(aPosition, 1.0)).xyz;
    vLocalNormal = uLocalNormal * aNormal;
#endif
#ifdef PATTERN_UV
    vUv = PatternUv((uLocal * vec4(aPosition, 1.0)).xyz, uLocalNormal * aNormal);
#endif
#ifdef SHADOW
    vWorld = world.xyz;
    vUp = normalize(mat3(aModel) * aNormal).y;
#endif
    gl_Position = uViewProj * world;
}
)";

// Lit surfaces: a hemisphere ambient, the sun's diffuse light and a highlight, an optional
// glow of their own colour, the fog. PATTERNED lays the material's pattern over the colour,
// looked up in its layer of the pattern pictures (a gradient is worked out over the mesh
// instead); PATTERN_UV takes the coordinates from the corners. uFade 1 keeps the colour's alpha
// and adds a little glow (particles, things fading out); 0 draws the surface solid.
inline constexpr const char* kLitFragment = R"(#version 300 es
precision highp float;
in float vFog;
in vec3 vNormal;
in vec3 vToEye;
#ifdef PATTERNED
in vec3 vLocal;
in vec3 vLocalNormal;
uniform mediump sampler2DArray uPatterns;
uniform float uLayer;
uniform int uDirected;
uniform int uGradient;
uniform vec3 uPatternColor;
uniform float uPatternScale;
uniform vec3 uPatternDir;
uniform vec3 uMeshOffset;
uniform vec3 uMeshSize;
#endif
flat in vec4 vColor;
flat in vec2 vShine;  // specular, emission
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uFogColor;
uniform int uFade;
out vec4 oColor;

#ifdef PATTERN_UV
in vec2 vUv;
uniform mediump sampler2DArray uPatterns;
uniform float uLayer;
uniform highp int uGradient;
uniform vec3 uPatternColor;

vec3 Pattern(vec3 base) {
    if (uGradient == 1) return mix(base, uPatternColor, smoothstep(-0.35, 0.35, vUv.x));
    vec2 t = texture(uPatterns, vec3(vUv, uLayer)).rg;
    return mix(base, uPatternColor, t.r) * (t.g * 2.0);
}
#endif

#ifdef PATTERNED
)" SQUASH_FACE_UV R"(
vec3 Pattern(vec3 base) {
    if (uGradient == 1) {
        vec3 unit = (vLocal - uMeshOffset) / uMeshSize;
        return mix(base, uPatternColor, smoothstep(-0.35, 0.35, dot(unit, uPatternDir)));
    }
    vec3 p = vLocal / uPatternScale;
    vec3 n = vLocalNormal;
    vec2 uv;
    if (uDirected == 1) {
        vec3 across = cross(n, uPatternDir);
        float l = length(across);
        uv = vec2(l > 0.1 * length(n) ? dot(p, across / l) : 0.0, dot(p, uPatternDir));
    } else {
        uv = FaceUv(p, n);
    }
    vec2 t = texture(uPatterns, vec3(uv, uLayer)).rg;
    return mix(base, uPatternColor, t.r) * (t.g * 2.0);
}
#endif

void main() {
    vec3 n = normalize(vNormal);
    vec3 v = normalize(vToEye);
    vec3 base = vColor.rgb;
#if defined(PATTERNED) || defined(PATTERN_UV)
    base = Pattern(base);
#endif
    vec3 l = -uLightDir;
    float diffuse = max(dot(n, l), 0.0);
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    // The highlight's power of 40 as squarings: x^8 * x^32.
    float s = max(dot(n, normalize(l + v)), 0.0);
    s *= s;
    s *= s;
    s *= s;
    float s8 = s;
    s *= s;
    s *= s;
    vec3 c = base * (ambient + uLightColor * diffuse) + uLightColor * (vShine.x * s * s8);
    c = mix(c, base, vShine.y);
    float alpha = 1.0;
    if (uFade == 1) {
        alpha = vColor.a;
        c = mix(c, base * 1.2 + 0.1, 0.5);
    }
    oColor = vec4(mix(c, uFogColor, clamp(vFog, 0.0, 1.0)), alpha);
}
)";

// Flat colour and the fog: the dark outlines.
inline constexpr const char* kFlatFragment = R"(#version 300 es
precision mediump float;
in float vFog;
flat in vec4 vColor;
uniform vec3 uFogColor;
out vec4 oColor;
void main() {
    oColor = vec4(mix(vColor.rgb, uFogColor, clamp(vFog, 0.0, 1.0)), vColor.a);
}
)";

// The ghost: a saturated see-through body with a bright rim (kGhostBody), faintly where it
// is inside or behind something solid (kGhostHidden), and its outline, which glows with
// uGlow (kGhostEdge).
inline constexpr const char* kGhostFragment = R"(#version 300 es
precision highp float;
in float vFog;
in vec3 vNormal;
in vec3 vToEye;
uniform int uMode;
flat in vec4 vColor;
uniform float uGlow;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uFogColor;
out vec4 oColor;
void main() {
    vec3 base = vColor.rgb;
    vec3 c;
    float alpha;
    if (uMode == 1) {
        c = mix(base, vec3(1.0), 0.35);
        alpha = 0.22;
    } else if (uMode == 2) {
        c = mix(base * 0.6, vec3(1.0, 0.97, 0.75), uGlow);
        alpha = 0.9;
    } else {
        vec3 n = normalize(vNormal);
        vec3 v = normalize(vToEye);
        vec3 l = -uLightDir;
        vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
        vec3 lit = base * (ambient + uLightColor * max(dot(n, l), 0.0));
        float rim = pow(1.0 - abs(dot(n, v)), 1.6);
        vec3 body = mix(base, lit, 0.45) * 1.08;
        c = mix(body, mix(base, vec3(1.0), 0.6), smoothstep(0.25, 0.9, rim));
        alpha = 0.45 + 0.5 * smoothstep(0.35, 0.95, rim);
    }
    oColor = vec4(mix(c, uFogColor, clamp(vFog, 0.0, 1.0)), alpha);
}
)";

// A soft dark disc on the upward surfaces below each character, laid over them by
// multiplying what is drawn there.
inline constexpr const char* kShadowFragment = R"(#version 300 es
precision highp float;
in float vFog;
in vec3 vWorld;
in float vUp;
uniform vec4 uShadows[2];  // centre x, lowest y, centre z, radius
uniform int uShadowCount;
out vec4 oColor;
void main() {
    float shade = 1.0;
    for (int i = 0; i < 2; ++i) {
        if (i >= uShadowCount) break;
        vec4 s = uShadows[i];
        float below = s.y - vWorld.y;
        float d = length(vWorld.xz - s.xz) / s.w;
        float k = (1.0 - smoothstep(0.3, 1.0, d)) * clamp(1.0 - below / 4.0, 0.0, 1.0);
        k *= step(-0.05, below) * step(0.6, vUp);
        shade *= 1.0 - 0.42 * k;
    }
    shade = mix(shade, 1.0, clamp(vFog, 0.0, 1.0));
    oColor = vec4(vec3(shade), 1.0);
}
)";

// The fever overlay's two draws, both from gl_VertexID alone. The tint: a grid of
// kTintColumns x kTintRows cells over the screen, strongest at the edges so the middle of
// the track stays clear. The streaks: for each thin wedge round the middle of the screen
// (kStreakRays of them), two dashes rushing outwards, each a strip of three quads that fades
// in and out along it; rays without a streak collapse to nothing.
inline constexpr int kTintColumns = 8, kTintRows = 14;
inline constexpr int kStreakRays = 239, kDashesPerRay = 2;
inline constexpr int kTintVertices = kTintColumns * kTintRows * 6;
inline constexpr int kStreakVertices = kStreakRays * kDashesPerRay * 3 * 6;

inline constexpr const char* kOverlayVertex =
    "#version 300 es\n"
    "precision highp float;\n" SQUASH_NOISE R"(
uniform vec4 uTint;
uniform float uLines;
uniform float uTime;
uniform float uAspect;
uniform int uStreaks;
out vec4 vColor;

// The corner `corner` (0 to 5) of the two triangles of a quad, as (0 or 1, 0 or 1).
vec2 Corner(int corner) {
    int c = corner == 3 ? 2 : corner == 4 ? 3 : corner == 5 ? 0 : corner;
    return vec2(c == 1 || c == 2 ? 1.0 : 0.0, c >= 2 ? 1.0 : 0.0);
}

float Edge(float r) {
    return smoothstep(0.45, 1.1, r);
}

void main() {
    int quad = gl_VertexID / 6;
    vec2 k = Corner(gl_VertexID - quad * 6);
    if (uStreaks == 0) {
        vec2 cell = vec2(float(quad % 8), float(quad / 8)) + k;
        vec2 ndc = cell / vec2(8.0, 14.0) * 2.0 - 1.0;
        float tint = uTint.a * (0.45 + 0.55 * Edge(length(ndc * vec2(uAspect, 1.0))));
        vColor = vec4(uTint.rgb * tint, tint);
        gl_Position = vec4(ndc, 0.0, 1.0);
        return;
    }
    int ray = quad / 6;
    int dash = (quad / 3) % 2;
    int part = quad % 3;
    float seed = Hash(vec2(float(ray - 119), 3.0));
    float speed = 2.2 + 1.6 * seed;
    // Where along the ray (in r) this dash begins: the pattern fract(0.9 r - t speed +
    // 7 seed) starts a dash at every whole number.
    float phase = fract(uTime * speed - seed * 7.0);
    float start = (phase + float(dash)) / 0.9;
    // The strip's rings at 0, 0.1, 0.35 and 0.5 of a period: fading in, full, fading out.
    float at = part == 0 ? mix(0.0, 0.1, k.y) : part == 1 ? mix(0.1, 0.35, k.y)
                                                          : mix(0.35, 0.5, k.y);
    float r = start + at / 0.9;
    float fade = part == 0 ? k.y : part == 1 ? 1.0 : 1.0 - k.y;
    float angle = (float(ray - 119) + k.x) / 38.0;
    vec2 p = vec2(cos(angle), sin(angle)) * r;
    float a = step(0.55, seed) * fade * Edge(r) * uLines * 0.75;
    vColor = vec4(vec3(1.0, 0.98, 0.9) * a, a);
    gl_Position = vec4(p / vec2(uAspect, 1.0), 0.0, 1.0);
}
)";

// Premultiplied colour from the vertices.
inline constexpr const char* kOverlayFragment = R"(#version 300 es
precision mediump float;
in vec4 vColor;
out vec4 oColor;
void main() {
    oColor = vColor;
}
)";

#undef SQUASH_NOISE
#undef SQUASH_FACE_UV

}  // namespace Render::WorldShaders
