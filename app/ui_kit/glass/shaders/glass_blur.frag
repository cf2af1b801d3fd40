#version 440
// One direction of the separable Gaussian that finishes a glass capture's blur: taps in pairs,
// each pair one linear sample, cut at three sigma; the texture's edge is clamped.

layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 texelStep;  // one texel along the blur's direction, in texture coordinates
    float sigma;     // in texels
};

layout(binding = 1) uniform sampler2D source;

void main() {
    vec4 sum = texture(source, qt_TexCoord0);
    if (sigma <= 0.0) {
        fragColor = sum * qt_Opacity;
        return;
    }
    float radius = ceil(sigma * 3.0);
    float twoSigma2 = 2.0 * sigma * sigma;
    float total = 1.0;
    for (int i = 0; i < 64; ++i) {
        float o1 = 1.0 + 2.0 * float(i);
        if (o1 > radius) break;
        float o2 = o1 + 1.0;
        float w1 = exp(-o1 * o1 / twoSigma2);
        float w2 = o2 > radius ? 0.0 : exp(-o2 * o2 / twoSigma2);
        float w = w1 + w2;
        float o = (o1 * w1 + o2 * w2) / w;
        sum += (texture(source, qt_TexCoord0 + texelStep * o) +
                texture(source, qt_TexCoord0 - texelStep * o)) * w;
        total += 2.0 * w;
    }
    fragColor = sum / total * qt_Opacity;
}
