// Far sprites: choosing the view of an instance and drawing its quad.
#include "world/FarSprites.h"

#include <cmath>

#include "camera/Camera.h"
#include "platform/gl/Gl.h"
#include "world/StaticTypeDraw.h"

namespace {
struct SpriteState {
    unsigned int lastTexture = 0;
};
SpriteState s_sprites;
} // namespace

void SetSpriteState() {
    glShadeModel(GL_FLAT);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glAlphaFunc(GL_GREATER, 0.25f);
    glEnable(GL_ALPHA_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    s_sprites.lastTexture = 0;
}

int SpriteView(float dx, float dy) {
    int angle = 7 - int(std::atan2(dx, dy) * -57.29577791868205);
    angle = angle >= 0 ? angle % 360 : 359 - ((359 - angle) % 360);
    return angle / 15;
}

bool DrawSprite(const StaticObjectType& type, const CStaticObject& o, float distance, float limit) {
    const float dx = float(o.x) - g_camera.x, dy = float(o.y) - g_camera.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    const unsigned int texture = type.spriteTextures[SpriteView(dx, dy) % kSpriteViews];
    if (!texture || length <= 0.0f) return false;
    if (texture != s_sprites.lastTexture) {
        glBindTexture(GL_TEXTURE_2D, texture);
        s_sprites.lastTexture = texture;
    }
    const float light = 0.75f + float(o.lit);
    glColor4f(light, light, light, (1.0f - distance / limit) * 12.0f);
    const float s = type.spriteSize, a = dx / length, b = dy / length;
    const float x = o.x, y = o.y;
    const float z = o.z + type.lift - (type.tall ? 0.05f * s : 0.0f);
    glBegin(GL_QUADS);
    glTexCoord2f(-1, 0);
    glVertex3f(x - s * b, y + s * a, z - s);
    glTexCoord2f(0, 0);
    glVertex3f(x + s * b, y - s * a, z - s);
    glTexCoord2f(0, 1);
    glVertex3f(x + s * b, y - s * a, z + s);
    glTexCoord2f(-1, 1);
    glVertex3f(x - s * b, y + s * a, z + s);
    glEnd();
    StaticDrawCounters& counters = StaticDrawCount();
    counters.triangles += 2;
    ++counters.drawCalls;
    ++counters.objects;
    return true;
}
