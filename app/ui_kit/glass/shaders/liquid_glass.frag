#version 440
// The glass: the captured backdrop, refracted near the rim, saturated and brightened, mixed with
// its frost pass, tinted, lit, and edged with a rim gradient and a dark hairline, inside the
// shape's rounded-superellipse outline (anti-aliased over one device pixel).

layout(location = 0) in vec2 v_point;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 glass[53];
};

layout(binding = 1) uniform sampler2D mainPass;
layout(binding = 2) uniform sampler2D frostPass;

// Float slot i of the block (constant indices only).
#define G(i) glass[(i) / 4][(i) - ((i) / 4) * 4]

// The outline's distance at `p` (shape-relative): negative inside. Each corner is a superellipse
// of the corner's exponent (a circle below exponent 2).
float outlineDistance(vec2 p) {
    vec2 size = vec2(G(25), G(26));
    vec2 half_ = size * 0.5;
    vec2 c = p - half_;
    float r;
    float n;
    if (c.x < 0.0 && c.y < 0.0) { r = G(29); n = min(G(33), G(37)); }
    else if (c.x >= 0.0 && c.y < 0.0) { r = G(30); n = min(G(45), G(49)); }
    else if (c.x >= 0.0) { r = G(31); n = min(G(57), G(61)); }
    else { r = G(32); n = min(G(69), G(73)); }
    r = clamp(r, 0.0, min(half_.x, half_.y));
    vec2 q = abs(c) - (half_ - vec2(r));
    if (r <= 0.001) return max(q.x, q.y);
    n = max(n, 2.0);
    vec2 m = max(q, vec2(0.0)) / r;
    float norm = m.x > 0.0 || m.y > 0.0 ? pow(pow(m.x, n) + pow(m.y, n), 1.0 / n) * r : 0.0;
    return norm + min(max(q.x, q.y), 0.0) - r;
}

// The pass's texture point of shape-layer point `p`, kept within its slot. The slot is the
// whole texture, so its inset bounds give the texture size.
vec2 mainPoint(vec2 p) {
    vec2 rel = p + vec2(G(2), G(3));
    vec2 px = (rel - vec2(G(6), G(7))) / vec2(G(8), G(9));
    px = clamp(px, vec2(G(10), G(11)), vec2(G(12), G(13)));
    return px / (vec2(G(12), G(13)) + vec2(0.5));
}

vec2 frostPoint(vec2 p) {
    vec2 rel = p + vec2(G(2), G(3));
    vec2 px = (rel - vec2(G(16), G(17))) / vec2(G(18), G(19));
    px = clamp(px, vec2(G(20), G(21)), vec2(G(22), G(23)));
    return px / (vec2(G(22), G(23)) + vec2(0.5));
}

vec4 graded(vec4 c) {
    float luma = dot(c.rgb, vec3(0.2126, 0.7152, 0.0722));
    return vec4((vec3(luma) + (c.rgb - vec3(luma)) * G(82)) * G(83), c.a);
}

void main() {
    vec2 p = v_point + vec2(G(2), G(3));  // shape-relative
    vec2 size = vec2(G(25), G(26));
    float d = outlineDistance(p);
    float aa = max(G(14), 0.0001);
    float coverage = clamp(0.5 - d / aa, 0.0, 1.0);
    if (coverage <= 0.0) {
        fragColor = vec4(0.0);
        return;
    }
    float e = 0.5;
    vec2 normal = vec2(outlineDistance(p + vec2(e, 0.0)) - outlineDistance(p - vec2(e, 0.0)),
                       outlineDistance(p + vec2(0.0, e)) - outlineDistance(p - vec2(0.0, e)));
    float nl = length(normal);
    normal = nl > 0.0 ? normal / nl : vec2(0.0);

    // Refraction: near the rim the glass reads from further out, more so with displacement.
    float inside = max(-d, 0.0);
    float edgeWidth = max(G(27), 0.0001);
    float bend = clamp(1.0 - inside / edgeWidth, 0.0, 1.0);
    bend = bend * bend * bend;
    float reach = bend * (0.2 * abs(G(81)) + G(98));
    vec2 sampleAt = v_point + normal * reach;
    vec2 chroma = normal * bend * G(99) * 0.5;

    vec4 backdrop = vec4(texture(mainPass, mainPoint(sampleAt + chroma)).r,
                     texture(mainPass, mainPoint(sampleAt)).g,
                     texture(mainPass, mainPoint(sampleAt - chroma)).b,
                     texture(mainPass, mainPoint(sampleAt)).a);
    vec4 colour = graded(backdrop);
    if (G(24) > 0.0) colour = mix(colour, graded(texture(frostPass, frostPoint(sampleAt))), G(24));

    // Tint over the backdrop (the tint is straight alpha, the backdrop premultiplied).
    vec4 tint = vec4(G(84), G(85), G(86), G(87));
    colour = colour * (1.0 - tint.a) + vec4(tint.rgb * tint.a, tint.a);

    // Light: a soft glow around the light's position, a bias from top to bottom and a sheen on
    // the upper-left rim.
    float lightRadius = max(G(95), 0.0001);
    float glow = G(93) * (1.0 - smoothstep(0.0, lightRadius, distance(p, vec2(G(91), G(92)))));
    float bias = G(94) * (0.5 - p.y / max(size.y, 1.0)) * 0.2;
    float sheen = G(90) * bend * max(dot(normal, vec2(-0.7071, -0.7071)), 0.0);
    vec3 light = vec3(max(glow + bias + sheen, -1.0));
    colour.rgb += light * colour.a;

    // Rim gradient from the top-left to the bottom-right corner, then the dark hairline.
    float along = clamp(dot(p, size) / max(dot(size, size), 1.0), 0.0, 1.0);
    float stop = along < 0.5 ? mix(1.0, 0.15, along * 2.0) : mix(0.15, 0.5, along * 2.0 - 1.0);
    float rimWidth = G(89);
    float rim = G(88) * stop * (1.0 - smoothstep(rimWidth - aa * 0.5, rimWidth + aa * 0.5, inside));
    colour = colour * (1.0 - rim) + vec4(rim);
    float hair = 0.3 * G(97) * (1.0 - smoothstep(0.67 - aa * 0.5, 0.67 + aa * 0.5, inside));
    colour = colour * (1.0 - hair) + vec4(0.0, 0.0, 0.0, hair);

    fragColor = colour * coverage * qt_Opacity;
}
