#version 440
// The glass shape's quad: the position for the scene, the shape-layer point for the glass.

layout(location = 0) in vec4 qt_VertexPosition;
layout(location = 1) in vec2 shapePoint;

layout(location = 0) out vec2 v_point;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 glass[53];  // the 209 floats, four to a vector (a float array would stride 16 bytes)
};

out gl_PerVertex { vec4 gl_Position; };

void main() {
    v_point = shapePoint;
    gl_Position = qt_Matrix * qt_VertexPosition;
}
