// Camera-facing squares built on the CPU and drawn as one quad array.
#include "effects/EffectSprites.h"

#include <cmath>

#include "platform/gl/Gl.h"

// Turns points into squares facing the viewer and draws them from client memory. A caller gets the
// axes once per view, appends each sprite to its own vector and then submits the whole vector in
// one call. Texture, blending and depth state are left to the caller.
SpriteAxes CameraSpriteAxes(const Vector3& forward) {
    Vector3 f = Normalized(forward);
    Vector3 right = Cross(f, Vector3{0, 0, 1});
    // With a unit view direction this length is the sine of its angle to the vertical, so x takes
    // over below about 0.001.
    if (LengthSquared(right) < 1e-6f) right = {1, 0, 0};
    Normalize(right);
    Vector3 up = Cross(right, f);
    Normalize(up);
    return {right, up};
}

void AppendSprite(std::vector<SpriteVertex>& out, const SpriteAxes& a, const Vector3& p, float half,
                  SpriteColour c) {
    const Vector3 r = a.right * half, u = a.up * half;
    // Runs round the square from lower left, matching kTex and the corner order GL_QUADS needs.
    const Vector3 corner[4] = {p - r - u, p + r - u, p + r + u, p - r + u};
    static const float kTex[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i)
        out.push_back({corner[i].x, corner[i].y, corner[i].z, kTex[i][0], kTex[i][1], c.r, c.g, c.b, c.a});
}

void DrawSprites(const std::vector<SpriteVertex>& vertices) {
    if (vertices.empty()) return;
    const SpriteVertex* v = vertices.data();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    // GL reads the vector's memory during glDrawArrays, so it must stay unchanged until then.
    glVertexPointer(3, GL_FLOAT, sizeof(SpriteVertex), &v->x);
    glTexCoordPointer(2, GL_FLOAT, sizeof(SpriteVertex), &v->s);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(SpriteVertex), &v->r);
    glDrawArrays(GL_QUADS, 0, GLsizei(vertices.size()));
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}
