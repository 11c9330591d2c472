/*
 * Holds GLSL program text as header constants, in vertex and fragment pairs whose out and in
 * variables must agree by name and type or the program will not link. Names between percent signs
 * are not GLSL, so the shared lighting, noise and wave text has to be substituted before a source
 * is compiled. A VERTEX_LIT define picks the per-vertex variants and must come after the #version
 * line, which GLSL requires first. Lit surfaces run through surfaceLight() and then applyFog(), so
 * water, fog and the far fade agree between passes that use the same uniforms.
 */
#pragma once

// GLSL 3.30 sources of the renderer. Lighting is done in the colours of the palette as they are
// (no gamma round trip): the low-poly look is about flat faces and clean colours.
namespace shaders {

// Shared by the lit world shader and the sea: sun light with shadow, hemisphere ambient, point
// lights, fog and the fade into the horizon at the far clip.
inline const char* kLightingCommon = R"GLSL(
uniform vec3 uCamPos;
uniform vec3 uLightDir;      // toward the sun (or the moon at night)
uniform vec3 uLightColor;
uniform vec3 uFillDir;       // the open sky opposite the sun, which fills the shaded sides
uniform vec3 uAmbSky;
uniform vec3 uAmbGround;
uniform vec3 uFogColor;
uniform float uFogDensity;
uniform vec3 uFarColor;      // what lies at the far clip: the horizon
uniform float uFarClip;
uniform int uNumPoints;
uniform vec4 uPointPos[4];   // xyz position, w range
uniform vec3 uPointColor[4];
uniform int uShadowOn;
uniform int uShadowTaps;
uniform sampler2DShadow uShadowMap;
uniform mat4 uShadowMatrix;
uniform float uShadowTexel;
uniform vec3 uWaterColor;    // what the water itself looks like from within, at this hour
uniform int uCamUnder;       // the camera is below the waves where it is
uniform int uSeaOn;          // 0: no sea in this view, nothing is under water

// How much of the way from the camera to `wp` runs under the sea (taken as the plane y = 0; a
// camera under a crest counts as just below it).
float waterPath(vec3 wp) {
    if (uSeaOn == 0) return 0.0;
    float a = uCamUnder != 0 ? min(uCamPos.y, -0.001) : max(uCamPos.y, 0.001);
    float b = wp.y;
    float dist = length(wp - uCamPos);
    if (a >= 0.0 && b >= 0.0) return 0.0;
    if (a < 0.0 && b < 0.0) return dist;
    return dist * (a < 0.0 ? -a : -b) / abs(a - b);
}

// Water takes the red first, then everything fades into its own blue-green: a few metres to see.
vec3 underWater(vec3 c, float path) {
    c *= exp(-vec3(0.32, 0.07, 0.05) * path);
    return mix(uWaterColor, c, exp(-0.2 * path));
}

float sunShadow(vec3 wp, vec3 n) {
    if (uShadowOn == 0) return 1.0;
    vec4 sc = uShadowMatrix * vec4(wp + n * 0.04, 1.0);
    vec3 p = sc.xyz / sc.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    p.z -= 0.0015;
    if (uShadowTaps <= 1) return texture(uShadowMap, p);
    float s = 0.0;
    s += texture(uShadowMap, p + vec3(-0.6, -0.6, 0.0) * uShadowTexel);
    s += texture(uShadowMap, p + vec3(0.6, -0.6, 0.0) * uShadowTexel);
    s += texture(uShadowMap, p + vec3(-0.6, 0.6, 0.0) * uShadowTexel);
    s += texture(uShadowMap, p + vec3(0.6, 0.6, 0.0) * uShadowTexel);
    return s * 0.25;
}

vec3 pointLights(vec3 wp, vec3 n) {
    vec3 acc = vec3(0.0);
    for (int i = 0; i < uNumPoints; ++i) {
        vec3 d = uPointPos[i].xyz - wp;
        float dist = length(d);
        float k = clamp(1.0 - dist / uPointPos[i].w, 0.0, 1.0);
        acc += uPointColor[i] * k * k * (0.35 + 0.65 * max(dot(n, d / max(dist, 1e-4)), 0.0));
    }
    return acc;
}

// A surface of colour `base` at `wp` facing `n`, lit by the sun (its share `sh`), the sky, the
// point lights and its own glow.
vec3 surfaceLight(vec3 base, vec3 wp, vec3 n, float sh, float shininess, float emission) {
    float diff = max(dot(n, uLightDir), 0.0) * sh;
    vec3 amb = mix(uAmbGround, uAmbSky, n.y * 0.5 + 0.5);
    amb += uAmbSky * 0.45 * max(dot(n, uFillDir), 0.0);
    vec3 v = normalize(uCamPos - wp);
    vec3 h = normalize(uLightDir + v);
    float spec = pow(max(dot(n, h), 0.0), 8.0 + shininess * 120.0) * shininess * sh;
    return base * (amb + uLightColor * diff + pointLights(wp, n) + emission) + uLightColor * spec;
}

// How much of a thing's own colour the fog leaves at this distance. The square term hides the
// far sea; the plain one greys what is near, so heavy fog is felt at the raft's edge too.
float fogKeep(float dist) {
    float fd = uFogDensity * dist;
    return exp(-fd * (1.0 + fd));
}

vec3 applyFog(vec3 c, vec3 wp) {
    // Seen from above, the water lies beyond the air; from under the waves, in front of it.
    float wet = waterPath(wp);
    if (uCamUnder == 0 && wet > 0.0) c = underWater(c, wet);
    float dist = length(wp - uCamPos);
    float f = fogKeep(dist);
    c = mix(uFogColor, c, f);
    // The far clip fades into the horizon rather than cutting the world off.
    float edge = smoothstep(uFarClip * 0.55, uFarClip * 0.98, dist);
    c = mix(c, mix(uFogColor, uFarColor, f), edge);
    return uCamUnder != 0 && wet > 0.0 ? underWater(c, wet) : c;
}
)GLSL";

// Smooth value noise for the clouds and the moon's face.
inline const char* kNoise = R"GLSL(
float hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    f = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1, 0)), f.x), mix(hash(i + vec2(0, 1)), hash(i + vec2(1, 1)), f.x), f.y);
}
)GLSL";

// With VERTEX_LIT (the lowest levels) each vertex is lit instead of each pixel: the faces are
// flat anyway, and on a software renderer the pixels are what costs. No sun shadows there.
inline const char* kWorldVS = R"GLSL(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
uniform mat4 uModel;
uniform mat3 uNormalMat;
uniform mat4 uViewProj;
#ifdef VERTEX_LIT
uniform vec4 uColor;
uniform int uUnlit;
uniform float uEmission;
uniform float uShininess;
%COMMON%
out vec4 vShade;
#else
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
#endif
void main() {
    vec4 wp = uModel * vec4(aPos, 1.0);
    gl_Position = uViewProj * wp;
#ifdef VERTEX_LIT
    vec4 base = aColor * uColor;
    vec3 c = base.rgb;
    if (uUnlit == 0) c = surfaceLight(c, wp.xyz, normalize(uNormalMat * aNormal), 1.0, uShininess, uEmission);
    vShade = vec4(applyFog(c, wp.xyz), base.a);
#else
    vWorld = wp.xyz;
    vNormal = uNormalMat * aNormal;
    vColor = aColor;
#endif
}
)GLSL";

// Pairs with the branch of kWorldVS without VERTEX_LIT; the other branch hands over vShade and
// belongs with kVertexColourFS. The normal is normalised again because interpolation between
// vertices shortens it, and both the shadow lookup's offset along n and the dot products in
// surfaceLight() expect unit length. An unlit material skips light and shadow but still passes
// through applyFog(), so it fades with distance and under water like its surroundings. Fog changes
// colour only: with a vertex alpha of 0.5 and a uColor alpha of 0.5, the output alpha is 0.25 at
// any distance.
inline const char* kWorldFS = R"GLSL(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
uniform vec4 uColor;
uniform int uUnlit;
uniform float uEmission;
uniform float uShininess;
uniform int uReceiveShadows;
out vec4 fragColor;
%COMMON%
void main() {
    vec4 base = vColor * uColor;
    vec3 c;
    if (uUnlit != 0) {
        c = base.rgb;
    } else {
        vec3 n = normalize(vNormal);
        float sh = uReceiveShadows != 0 ? sunShadow(vWorld, n) : 1.0;
        c = surfaceLight(base.rgb, vWorld, n, sh, uShininess, uEmission);
    }
    fragColor = vec4(applyFog(c, vWorld), base.a);
}
)GLSL";

// The per-vertex world's, the sky dome's and any other vertex-coloured pass's.
inline const char* kVertexColourFS = R"GLSL(#version 330 core
in vec4 vShade;
out vec4 fragColor;
void main() { fragColor = vShade; }
)GLSL";

// Depth only, for the sun's shadow map.
inline const char* kShadowVS = R"GLSL(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * uModel * vec4(aPos, 1.0); }
)GLSL";

// The body is empty because the rasteriser writes the depth by itself when the shader neither sets
// gl_FragDepth nor discards. No colour output is declared, so the pass only needs a depth
// attachment. That depth is what sunShadow() later compares with its own p.z, after mapping clip
// space to 0..1 and subtracting 0.0015 so that a surface does not shade itself. Material alpha
// never reaches this program, so anything drawn with it casts a full shadow, however transparent
// it is.
inline const char* kShadowFS = R"GLSL(#version 330 core
void main() {}
)GLSL";

// A full-screen triangle; the direction of each pixel picks its sky colour.
inline const char* kSkyVS = R"GLSL(#version 330 core
uniform mat4 uInvViewProj;
out vec3 vDir;
void main() {
    vec2 p = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
    vec4 far = uInvViewProj * vec4(p, 1.0, 1.0);
    vec4 near = uInvViewProj * vec4(p, -1.0, 1.0);
    vDir = far.xyz / far.w - near.xyz / near.w;
    gl_Position = vec4(p, 1.0, 1.0);
}
)GLSL";

// Layers are painted back to front, so their order matters: gradient, sun, moon, clouds over both
// discs, the far sea over whatever lies below the horizon, and fog last. Disc edges are cosines,
// so uSunPos and uMoonPos must be unit vectors; 0.99955 to 0.99975 softens the sun's rim between
// about 1.7 and 1.3 degrees from its centre. Adding 0.12 to e keeps the cloud coordinates finite
// at the horizon. A uFogVeil of 0.8 covers 0.8 of the colour there and 0.4 from e = 0.6 upward.
// kSkyDomeVS repeats the gradient, wide glow and veil, so change them together.
inline const char* kSkyFS = R"GLSL(#version 330 core
in vec3 vDir;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uSeaHorizon;
uniform vec3 uSunPos;
uniform vec3 uSunColor;
uniform float uSunDisc;
uniform vec3 uMoonPos;
uniform float uMoonDisc;
uniform vec3 uFogColor;
uniform float uFogVeil;
uniform float uTime;
uniform int uClouds;
out vec4 fragColor;

%NOISE%

void main() {
    vec3 d = normalize(vDir);
    float e = d.y;
    vec3 c = mix(uHorizon, uZenith, pow(clamp(e, 0.0, 1.0), 0.55));
    float sd = dot(d, uSunPos);
    // Glow around the sun, warmer and wider when it is low.
    c += uSunColor * (pow(max(sd, 0.0), 6.0) * 0.28 + pow(max(sd, 0.0), 64.0) * 0.5) * uSunDisc;
    c = mix(c, vec3(1.0, 0.97, 0.86) * 1.4, smoothstep(0.99955, 0.99975, sd) * uSunDisc);
    float md = dot(d, uMoonPos);
    c += vec3(0.55, 0.62, 0.8) * pow(max(md, 0.0), 80.0) * 0.25 * uMoonDisc;
    float moon = smoothstep(0.99935, 0.99955, md) * uMoonDisc;
    // A few darker seas on the moon's face.
    float mare = noise((d.xz - uMoonPos.xz) * 160.0) * 0.18;
    c = mix(c, vec3(0.92, 0.93, 0.88) - mare, moon);
    // Thin high clouds drifting by day, dark wisps at night.
    if (uClouds != 0 && e > 0.0) {
        vec2 uv = d.xz / (e + 0.12) * 1.6 + vec2(uTime * 0.004, uTime * 0.0015);
        float cl = noise(uv) * 0.65 + noise(uv * 2.7) * 0.35;
        cl = smoothstep(0.58, 0.9, cl) * smoothstep(0.0, 0.25, e);
        vec3 cloudCol = uHorizon * 0.55 + uSunColor * 0.45 + vec3(0.08);
        c = mix(c, cloudCol, cl * 0.55);
    }
    // Below the horizon lies the far sea.
    c = mix(c, uSeaHorizon, smoothstep(0.0, 0.015, -e));
    c = mix(c, uFogColor, uFogVeil * (1.0 - smoothstep(0.0, 0.6, e) * 0.5));
    fragColor = vec4(c, 1.0);
}
)GLSL";

// The sky of the lowest levels: a dome whose vertices carry the colour the sky shader would give
// their direction, less the sun's and moon's discs (those are sprites, below).
inline const char* kSkyDomeVS = R"GLSL(#version 330 core
layout(location = 0) in vec3 aDir;
uniform mat4 uViewRotProj;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uSeaHorizon;
uniform vec3 uSunPos;
uniform vec3 uSunColor;
uniform float uSunDisc;
uniform vec3 uFogColor;
uniform float uFogVeil;
out vec4 vShade;
void main() {
    float e = aDir.y;
    vec3 c = mix(uHorizon, uZenith, pow(clamp(e, 0.0, 1.0), 0.55));
    c += uSunColor * pow(max(dot(aDir, uSunPos), 0.0), 6.0) * 0.28 * uSunDisc;
    c = mix(c, uSeaHorizon, smoothstep(0.0, 0.015, -e));
    c = mix(c, uFogColor, uFogVeil * (1.0 - smoothstep(0.0, 0.6, e) * 0.5));
    vShade = vec4(c, 1.0);
    gl_Position = (uViewRotProj * vec4(aDir, 1.0)).xyww;
}
)GLSL";

// The sun or the moon over the dome: a square around its direction with the disc and the tight
// glow worked out per pixel. Premultiplied, so the disc covers the dome and the glow adds to it.
inline const char* kSkySpriteVS = R"GLSL(#version 330 core
uniform mat4 uViewRotProj;
uniform vec3 uBody;    // unit vector toward the body
uniform vec3 uRight;   // across the square, scaled to its half size
uniform vec3 uUp;
out vec3 vDir;
void main() {
    vec2 k = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 2.0 - 1.0;
    vDir = uBody + uRight * k.x + uUp * k.y;
    gl_Position = (uViewRotProj * vec4(vDir, 1.0)).xyww;
}
)GLSL";

// The output is premultiplied and needs blending of one and one minus source alpha. Outside the
// disc alpha is 0, so the glow is simply added; inside it alpha is 1 and the face replaces the
// dome. The dome is already fogged, so fog colour is added only where the disc covers it: with
// veil 0.5 the disc gives half face plus half fog, and the surroundings get half the glow. Nothing
// fades the glow at the square's border, so uGlowPower must let it die out within uRight and uUp.
// uDiscEdge.x must stay below uDiscEdge.y, since smoothstep is undefined otherwise.
inline const char* kSkySpriteFS = R"GLSL(#version 330 core
in vec3 vDir;
uniform vec3 uBody;
uniform vec3 uGlowColor;  // already scaled by the body's visibility
uniform float uGlowPower;
uniform vec3 uDiscColor;
uniform vec2 uDiscEdge;   // smoothstep range of the cosine to the body's centre
uniform float uDiscVis;
uniform float uMare;      // the moon's darker seas
uniform vec3 uFogColor;
uniform float uFogVeil;
out vec4 fragColor;
%NOISE%
void main() {
    vec3 d = normalize(vDir);
    float cosine = dot(d, uBody);
    // Hidden below the horizon, and veiled by fog as the dome is.
    float above = 1.0 - smoothstep(0.0, 0.015, -d.y);
    float veil = uFogVeil * (1.0 - smoothstep(0.0, 0.6, d.y) * 0.5);
    float disc = smoothstep(uDiscEdge.x, uDiscEdge.y, cosine) * uDiscVis * above;
    vec3 glow = uGlowColor * pow(max(cosine, 0.0), uGlowPower) * above;
    vec3 face = uDiscColor - noise((d.xz - uBody.xz) * 160.0) * uMare;
    vec3 c = (1.0 - veil) * (glow * (1.0 - disc) + face * disc) + uFogColor * veil * disc;
    fragColor = vec4(c, disc);
}
)GLSL";

// Twinkle swings between 0.5 and 1, with rate and phase both taken from the star's brightness, so
// no extra attribute is needed; a brightness of 0.5 gives 2.8 radians per second and a phase of
// 20. Stars of equal brightness therefore twinkle in step. The last smoothstep brings them to zero
// at the horizon and below. Writing w into z puts each star at depth 1, the far plane, so a depth
// test against a buffer cleared to 1 must accept equal values. gl_PointSize takes effect only
// while GL_PROGRAM_POINT_SIZE is enabled.
inline const char* kStarsVS = R"GLSL(#version 330 core
layout(location = 0) in vec4 aStar;  // xyz direction, w brightness
uniform mat4 uViewRotProj;
uniform float uStars;
uniform float uTime;
uniform float uPointScale;
out float vAlpha;
void main() {
    float tw = 0.75 + 0.25 * sin(uTime * (1.3 + aStar.w * 3.0) + aStar.w * 40.0);
    vAlpha = uStars * aStar.w * tw * smoothstep(0.0, 0.15, aStar.y);
    gl_PointSize = (aStar.w > 0.85 ? 2.0 : 1.0) * uPointScale;
    vec4 p = uViewRotProj * vec4(aStar.xyz, 1.0);
    gl_Position = p.xyww;
}
)GLSL";

// Unlike the sun and moon sprite this colour is not premultiplied: brightness lives in alpha
// alone, so the pass needs source-alpha blending, and without it each star would show at full
// white. With that blending, a star faded to zero by the horizon or by uStars leaves the sky
// unchanged. A point has a single vertex, so vAlpha is constant across its pixels. High in the sky
// with uStars at 1, a star of brightness 0.9 swings between 0.45 and 0.9 as it twinkles.
inline const char* kStarsFS = R"GLSL(#version 330 core
in float vAlpha;
out vec4 fragColor;
void main() { fragColor = vec4(vec3(0.95, 0.96, 1.0), vAlpha); }
)GLSL";

// The sea: a grid that follows the player in whole cells, displaced by a few travelling waves.
// Its light is worked out per vertex and held flat over each triangle, which gives the faceted
// low-poly look and keeps the per-pixel work (the dearest part on a software renderer) to the
// sun's shadow and the fog.
inline const char* kSeaVS = R"GLSL(#version 330 core
layout(location = 0) in vec2 aXZ;
uniform vec2 uOrigin;
uniform float uTime;
uniform float uWaveReach;
uniform mat4 uViewProj;
uniform vec3 uSeaHorizon;
uniform vec3 uSeaDeep;
uniform vec3 uFoam;
uniform float uSunDisc;
uniform int uSparkle;
%COMMON%
out vec3 vWorld;
flat out vec3 vBase;   // the colour where the sun is shaded
flat out vec3 vLit;    // what the sun adds where it shines
flat out vec3 vUnder;  // the surface seen from below: the sky's light coming through
out float vSide;       // below zero where the camera looks at the surface from under it
out float vAlpha;      // near the camera and looked down on, the sea lets the eye in
#ifdef VERTEX_LIT
out float vFogKeep;
out vec3 vFogAdd;
out float vWaterKeep;
#endif

// kDir, kAmp, kFreq, kSpeed, kRest: the wave table of Renderer.cpp, which also tells the camera's side.
%WAVES%

void main() {
    vec2 p = aXZ + uOrigin;
    float dist = length(p - uCamPos.xz);
    float k = 1.0 - smoothstep(uWaveReach * 0.55, uWaveReach, dist);
    float h = kRest;
    vec2 grad = vec2(0.0);
    for (int i = 0; i < 4; ++i) {
        float ph = dot(p, kDir[i]) * kFreq[i] + uTime * kSpeed[i];
        h += kAmp[i] * sin(ph);
        grad += kAmp[i] * kFreq[i] * cos(ph) * kDir[i];
    }
    float crestH = h;
    h *= k;
    grad *= k;
    // Steepened a little so that the facets catch the light.
    vec3 n = normalize(vec3(-grad.x * 2.5, 1.0, -grad.y * 2.5));
    vWorld = vec3(p.x, h, p.y);
    gl_Position = uViewProj * vec4(vWorld, 1.0);

    vec3 v = normalize(uCamPos - vWorld);
    float fres = pow(1.0 - max(dot(n, v), 0.0), 4.0);
    float diff = max(dot(n, uLightDir), 0.0);
    vec3 c0 = mix(uSeaDeep, uSeaHorizon, clamp(0.15 + fres * 0.95, 0.0, 1.0));
    vec3 base = c0 * 0.72 + uAmbSky * 0.06;
    vec3 r = reflect(-uLightDir, n);
    float rv = max(dot(r, v), 0.0);
    float spec = pow(rv, 90.0) * 1.4;
    if (uSparkle != 0) spec += pow(rv, 400.0) * 3.0;
    vec3 lit = c0 * 0.28 + uSeaDeep * uLightColor * diff * 0.35 + uLightColor * spec * (uSunDisc * 0.8 + 0.2);
    float crest = smoothstep(0.055, 0.105, crestH) * k;
    vec3 foam = uFoam * (uAmbSky + uLightColor * 0.6);
    base = mix(base, foam, crest * 0.45);
    lit *= 1.0 - crest * 0.45;
    base += pointLights(vWorld, n) * 0.25;
    // Far away the sea takes the horizon colour the day gives it.
    float far = smoothstep(40.0, 320.0, length(vWorld - uCamPos)) * 0.85;
    vBase = mix(base, uSeaHorizon, far);
    vLit = lit * (1.0 - far);

    vSide = dot(uCamPos - vWorld, n);
    // Seen from below, the sky shows through a bright window overhead; further out the surface
    // mirrors the water beneath. The facets make the ceiling ripple.
    float up = max(dot(-v, n), 0.0);
    float window = smoothstep(0.3, 0.75, up);
    vec3 sky = mix(uWaterColor, uAmbSky + uLightColor * 0.6, 0.6) * (0.8 + 1.5 * n.x + 1.5 * n.z);
    vUnder = mix(uWaterColor * 1.6, sky, window) + uLightColor * pow(max(dot(-v, uLightDir), 0.0), 24.0) * 0.6;
    // Clear water close by when looking down into it; the grazing sea further out stays a mirror.
    float nearSea = 1.0 - smoothstep(3.0, 14.0, dist);
    vAlpha = 1.0 - nearSea * (1.0 - fres) * 0.6;
#ifdef VERTEX_LIT
    // applyFog() split into what depends on the distance alone, which interpolates well enough
    // over the outer rings when there are enough of them: colour * vFogKeep + vFogAdd.
    float fd = length(vWorld - uCamPos);
    float fk = fogKeep(fd);
    float edge = smoothstep(uFarClip * 0.55, uFarClip * 0.98, fd);
    vFogKeep = fk * (1.0 - edge);
    vFogAdd = uFogColor * (1.0 - fk) + uFarColor * (fk * edge);
    vWaterKeep = exp(-0.2 * fd);
#endif
}
)GLSL";

// Both sea stages must be compiled with the same VERTEX_LIT setting, or the fog inputs have no
// matching outputs. vSide is interpolated, so a triangle can show its upper side in one pixel and
// its underside in the next; the underside is opaque. The shadow scales only vLit, leaving vBase
// as the shaded colour, while the per-vertex variant takes full sun. Its fog is applyFog()'s air
// part multiplied out: with fogKeep 0.5 and edge 0.2, the surface keeps 0.4, the fog colour gets
// 0.5 and the horizon 0.1. Changing applyFog() means changing that split in kSeaVS too.
inline const char* kSeaFS = R"GLSL(#version 330 core
in vec3 vWorld;
flat in vec3 vBase;
flat in vec3 vLit;
flat in vec3 vUnder;
in float vSide;
in float vAlpha;
out vec4 fragColor;
%COMMON%
#ifdef VERTEX_LIT
in float vFogKeep;
in vec3 vFogAdd;
in float vWaterKeep;
void main() {
    if (vSide < 0.0) {
        fragColor = vec4(mix(uWaterColor, vUnder, vWaterKeep), 1.0);
        return;
    }
    fragColor = vec4((vBase + vLit) * vFogKeep + vFogAdd, vAlpha);
}
#else
void main() {
    if (vSide < 0.0) {
        // From below the whole way to the surface is water.
        fragColor = vec4(underWater(vUnder, length(vWorld - uCamPos)), 1.0);
        return;
    }
    // Fog per pixel: the outer rings are triangles hundreds of metres long, and fog worked out at
    // their corners would leave the middle distance clear in the thickest weather.
    vec3 c = vBase + vLit * sunShadow(vWorld, vec3(0.0, 1.0, 0.0));
    fragColor = vec4(applyFog(c, vWorld), vAlpha);
}
#endif
)GLSL";

// The depths under the sea near the camera, seen through the clear water close by: a floor far
// enough down that the water's own colour is nearly all that is left of it.
inline const char* kDeepVS = R"GLSL(#version 330 core
uniform mat4 uViewProj;
uniform vec3 uCentre;
uniform float uHalf;
out vec3 vWorld;
void main() {
    vec2 k = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 2.0 - 1.0;
    vWorld = uCentre + vec3(k.x, 0.0, k.y) * uHalf;
    gl_Position = uViewProj * vec4(vWorld, 1.0);
}
)GLSL";

// The floor has no lighting of its own; applyFog() supplies the sense of depth through
// waterPath(), so uSeaOn must be set and uCentre must lie below y = 0. With the camera at y = 2
// straight above a floor at y = -8, 8 of the 10 units run through water: exp(-1.6) leaves about
// 0.2 of the floor's dim colour, red even less, and uWaterColor fills the rest. It has to be drawn
// before the sea, whose vAlpha goes down to 0.4 close by and so lets up to 0.6 of this colour
// through.
inline const char* kDeepFS = R"GLSL(#version 330 core
in vec3 vWorld;
out vec4 fragColor;
%COMMON%
void main() { fragColor = vec4(applyFog(uWaterColor * 0.55, vWorld), 1.0); }
)GLSL";

// The camera under the waves: the whole view takes the water's colour.
inline const char* kTintVS = R"GLSL(#version 330 core
void main() {
    vec2 p = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);
    gl_Position = vec4(p, 0.0, 1.0);
}
)GLSL";

// One colour goes to every pixel, so the strength of the tint rests on uTint's alpha and the blend
// state in force when it is drawn. It belongs after the scene, because it can only tint what is
// already in the framebuffer. Vertex ids 0, 1 and 2 give the corners (-1,-1), (3,-1) and (-1,3), a
// single triangle that covers the view without a diagonal seam. Its z of 0 lands at mid depth, so
// a depth test left on would drop it in front of nearer surfaces.
inline const char* kTintFS = R"GLSL(#version 330 core
uniform vec4 uTint;
out vec4 fragColor;
void main() { fragColor = uTint; }
)GLSL";

// Lines (hook rope, fishing line): camera-facing ribbons built on the CPU, coloured and fogged.
inline const char* kLineVS = R"GLSL(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec4 vColor;
void main() {
    vWorld = aPos;
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)GLSL";

// A ribbon turned toward the camera has no meaningful normal, so light is a plain sum without
// direction or shadow: sky ambient 0.3 and sunlight 1.0 multiply the colour by 1.0, while 0.1 and
// 0.2 at night give 0.24. The line thus darkens with the scene but does not flicker as the ribbon
// turns. Positions arrive in world space, as kLineVS applies no model matrix, and applyFog()
// relies on that. Fog is worked out per pixel, so for a camera above the waves a rope takes on the
// water's colour only from where it dips below y = 0.
inline const char* kLineFS = R"GLSL(#version 330 core
in vec3 vWorld;
in vec4 vColor;
out vec4 fragColor;
%COMMON%
void main() {
    vec3 c = vColor.rgb * (uAmbSky + uLightColor * 0.7);
    fragColor = vec4(applyFog(c, vWorld), vColor.a);
}
)GLSL";

}  // namespace shaders
