#version 440
// Keeps what lies inside the selection pill's capsule (or, inverted, what lies outside it),
// with a one-pixel soft edge. The capsule is the rectangle with its ends fully rounded.

layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 pillBounds;  // left, top, right, bottom, in the layer's logical pixels
    vec2 layerSize;   // the layer's size in logical pixels
    float invert;     // 0: keep the inside; 1: keep the outside
};

layout(binding = 1) uniform sampler2D source;

void main() {
    vec2 p = qt_TexCoord0 * layerSize;
    vec2 halfSize = max((pillBounds.zw - pillBounds.xy) * 0.5, vec2(0.0));
    float r = min(halfSize.x, halfSize.y);
    vec2 q = abs(p - (pillBounds.xy + pillBounds.zw) * 0.5) - (halfSize - vec2(r));
    float d = length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - r;
    float inside = clamp(0.5 - d, 0.0, 1.0);
    float keep = mix(inside, 1.0 - inside, invert);
    fragColor = texture(source, qt_TexCoord0) * (keep * qt_Opacity);
}
