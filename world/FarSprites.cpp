// Far sprites: the shared sprite sheet, choosing the view of an instance and drawing the quads.
#include "world/FarSprites.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/gl/Gl.h"
#include "render/DistanceFade.h"
#include "render/StateBits.h"
#include "textures/CutoutMips.h"
#include "world/StaticTypeDraw.h"

namespace {
// The sheet: 32 x 16 cells of 128 texels, each with its own mip chain down to one texel, so no
// level mixes two views.
constexpr int kSheetColumns = 32, kSheetRows = 24;
constexpr int kSheetLevels = 8; // 128 .. 1
constexpr float kSpriteAlphaThreshold = 0.25f;

// Interleaved layout that DrawBatch hands to GL with this struct's size as stride; the colour must
// stay four floats and the texture coordinates two.
struct SpriteVertex {
    float x, y, z;
    float u, v;
    float r, g, b, a;
};

struct SpriteState {
    unsigned int lastTexture = 0;
    unsigned int sheet = 0;
    int cellsUsed = 0;
    std::unordered_map<unsigned int, int> cellOfView; // view texture id -> sheet cell
    std::vector<SpriteVertex> batch;
    float alphaRef = kSpriteAlphaThreshold; // the alpha test of sprites drawn whole
    float batchFade = 1.0f;                 // the fade step the batch's alpha test is set for
    SpriteCounters counters;
};
SpriteState s_sprites;

// Allocates empty storage for every level, 4096 x 2048 texels at level 0 down to 32 x 16 at level
// 7; AddSpriteToSheet fills the cells later.
void MakeSheet() {
    glGenTextures(1, &s_sprites.sheet);
    glBindTexture(GL_TEXTURE_2D, s_sprites.sheet);
    for (int level = 0; level < kSheetLevels; ++level) {
        const int cell = kSpriteImageSize >> level;
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, kSheetColumns * cell, kSheetRows * cell, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, nullptr);
    }
    // The chain stops at 32 x 16, not at 1 x 1; without this limit GL would treat the texture as
    // incomplete for mipmapped filtering.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, kSheetLevels - 1);
    // Far sprites are small: one mip level per fragment looks the same at half the texel reads.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// Halves an RGBA image, averaging colour by coverage so cut-out edges keep their colour.
std::vector<uint8_t> Halve(const std::vector<uint8_t>& in, int n) {
    const int h = n / 2;
    std::vector<uint8_t> out(size_t(h) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < h; ++x) {
            int sum[4] = {0, 0, 0, 0};
            for (int k = 0; k < 4; ++k) {
                const uint8_t* p = &in[(size_t(2 * y + k / 2) * n + 2 * x + k % 2) * 4];
                // Weighting by alpha keeps hidden colours out: one opaque texel of red 200 beside
                // three fully transparent ones gives 200 * 255 / 255 = 200, with alpha 255 / 4 =
                // 63.
                for (int c = 0; c < 3; ++c) sum[c] += p[c] * p[3];
                sum[3] += p[3];
            }
            uint8_t* q = &out[(size_t(y) * h + x) * 4];
            for (int c = 0; c < 3; ++c) q[c] = uint8_t(sum[3] ? sum[c] / sum[3] : 0);
            q[3] = uint8_t(sum[3] / 4);
        }
    return out;
}

// A sprite fading out towards its limit is drawn with its alpha test lowered by its fade, in
// halvings down to a sixteenth: the cut-out keeps its shape while the blending takes it to
// nothing. Tested at the full threshold it went from a quarter of its opacity to none in one
// frame. Few steps, so a batch of sprites farthest first changes its test only a few times.
void SetBatchFade(float alpha) {
    float step = 1.0f;
    while (step > 1.0f / 16.0f && alpha <= 0.5f * step) step *= 0.5f;
    if (step == s_sprites.batchFade) return;
    FlushSprites();
    glAlphaFunc(GL_GREATER, s_sprites.alphaRef * step);
    s_sprites.batchFade = step;
}

// The quad faces the viewer across; a raised view's quad leans away from the viewer by the
// raised views' elevation, as the picture was taken.
void Quad(const View& view, const StaticObjectType& type, const CStaticObject& o, float distance, float limit,
          float u0, float u1, float v0, float v1, bool raised) {
    const float dx = float(o.x) - view.x, dy = float(o.y) - view.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    const float light = o.lit ? 1.0f : type.drawing.spriteShade;
    const float alpha = SpriteFade(distance, limit);
    SetBatchFade(alpha);
    const float s = type.spriteSize, a = dx / length, b = dy / length;
    const float x = o.x, y = o.y;
    const float z = o.z + type.lift - (type.tall ? 0.05f * s : 0.0f);
    const float lean = raised ? std::sin(kSpriteRaisedElevation * float(M_PI) / 180.0f) : 0.0f;
    const float upX = s * a * lean, upY = s * b * lean, upZ = s * std::sqrt(1.0f - lean * lean);
    s_sprites.batch.push_back(
        {x - s * b - upX, y + s * a - upY, z - upZ, u0, v0, light, light, light, alpha});
    s_sprites.batch.push_back(
        {x + s * b - upX, y - s * a - upY, z - upZ, u1, v0, light, light, light, alpha});
    s_sprites.batch.push_back(
        {x + s * b + upX, y - s * a + upY, z + upZ, u1, v1, light, light, light, alpha});
    s_sprites.batch.push_back(
        {x - s * b + upX, y + s * a + upY, z + upZ, u0, v1, light, light, light, alpha});
}

// Books one draw call both in the counters shared with the other static drawing and in the
// sprites' own; each quad counts as two triangles.
void Counted(int sprites) {
    StaticDrawCounters& counters = StaticDrawCount();
    counters.triangles += 2 * sprites;
    counters.objects += sprites;
    ++counters.drawCalls;
    s_sprites.counters.sprites += sprites;
    ++s_sprites.counters.drawCalls;
}

// Draws and empties the batch with the given texture, binding only on a change. An empty batch
// returns before any GL call, so flushing is harmless even when no sheet exists yet.
void DrawBatch(unsigned int texture) {
    if (s_sprites.batch.empty()) return;
    if (texture != s_sprites.lastTexture) {
        glBindTexture(GL_TEXTURE_2D, texture);
        s_sprites.lastTexture = texture;
    }
    const SpriteVertex* v = s_sprites.batch.data();
    glDisableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(SpriteVertex), &v->x);
    glTexCoordPointer(2, GL_FLOAT, sizeof(SpriteVertex), &v->u);
    glColorPointer(4, GL_FLOAT, sizeof(SpriteVertex), &v->r);
    glDrawArrays(GL_QUADS, 0, GLsizei(s_sprites.batch.size()));
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    Counted(int(s_sprites.batch.size() / 4));
    // Has to come after the draw, which reads the vertices straight from this vector.
    s_sprites.batch.clear();
}
} // namespace

void SetSpriteAlphaTest(float threshold) {
    FlushSprites();
    glAlphaFunc(GL_GREATER, threshold);
    s_sprites.alphaRef = threshold;
    s_sprites.batchFade = 1.0f;
}

void SetSpriteState() {
    s_sprites.batch.clear();
    glShadeModel(GL_FLAT);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    SetSpriteAlphaTest(kSpriteAlphaThreshold);
    ApplyState(kStateBlend | kStateBlendAlpha | kStateAlphaTest | kStateTexture0,
               kStateBlend | kStateBlendFunc | kStateAlphaTest | kStateCullFace | kStateTexture0);
    glDisable(GL_LIGHTING);
    s_sprites.lastTexture = 0;
}

// Steps of 15 degrees give views 0 to 23. The added 7 roughly centres each view on its direction:
// straight +y gives 7 / 15 = 0, and straight +x gives about 97 / 15 = 6.
int SpriteView(float dx, float dy) {
    int angle = 7 - int(std::atan2(dx, dy) * -57.29577791868205);
    // Wraps negative angles into 0 to 359, which a plain % would leave negative: -83 becomes 359 -
    // (442 % 360) = 277, view 18.
    angle = angle >= 0 ? angle % 360 : 359 - ((359 - angle) % 360);
    return angle / 15;
}

// With limit 240, a sprite at 230 gets (1 - 230 / 240) * 12 = 0.5. The limit must not be zero.
float SpriteFade(float distance, float limit) {
    return std::clamp((1.0f - distance / limit) * 12.0f, 0.0f, 1.0f);
}

namespace {
// One view's quad: on the sheet into the batch, else drawn at once on its own texture.
bool AddView(const View& view, const StaticObjectType& type, const CStaticObject& o, float distance,
             float limit, int which) {
    const unsigned int texture = type.spriteTextures[which];
    if (!texture) return false;
    const bool raised = which >= kSpriteViews;
    auto cell = s_sprites.cellOfView.find(texture);
    if (cell != s_sprites.cellOfView.end()) {
        // The view's cell; u runs from the quad's left corner (at -1) to its right (0).
        const float cw = 1.0f / kSheetColumns, ch = 1.0f / kSheetRows;
        const float u0 = float(cell->second % kSheetColumns) * cw,
                    v0 = float(cell->second / kSheetColumns) * ch;
        Quad(view, type, o, distance, limit, u0, u0 + cw, v0, v0 + ch, raised);
        return true;
    }
    // A view of its own: whatever is batched goes first, in order.
    FlushSprites();
    Quad(view, type, o, distance, limit, -1.0f, 0.0f, 0.0f, 1.0f, raised);
    DrawBatch(texture);
    return true;
}
} // namespace

float RaisedShare(float elevation) {
    return std::clamp((elevation - 25.0f) / 10.0f, 0.0f, 1.0f);
}

bool AddSprite(const View& view, const StaticObjectType& type, const CStaticObject& o, float distance,
               float limit, bool fromAbove) {
    const float dx = float(o.x) - view.x, dy = float(o.y) - view.y;
    if (!(dx * dx + dy * dy > 0.0f)) return false;
    const int angle = SpriteView(dx, dy) * 15; // the level view's heading, degrees
    const int level = SpriteView(dx, dy) % kSpriteViews;
    const int raised = kSpriteViews + ((angle + 22) / 45) % kSpriteRaisedViews;
    float share = 0.0f;
    if (fromAbove && type.spriteTextures[raised]) {
        const float rise = view.z - (o.z + type.lift);
        share = RaisedShare(std::atan2(rise, std::sqrt(dx * dx + dy * dy)) * 57.29578f);
    }
    const int fade = FadeLevel(share);
    if (fade == 0) return AddView(view, type, o, distance, limit, level);
    if (fade == kFadeLevels) return AddView(view, type, o, distance, limit, raised);
    if (FadeActive()) {
        // Inside another fade (a mesh giving way to its sprite) the two views share the
        // sprite's pixels: taking the nearer view alone swapped them in one frame.
        FlushSprites();
        FadePart(share, false);
        bool drawn = AddView(view, type, o, distance, limit, level);
        FlushSprites();
        FadePart(share, true);
        drawn |= AddView(view, type, o, distance, limit, raised);
        FlushSprites();
        FadeWhole();
        return drawn;
    }
    // Between the two rings: both views, each through its share of the pixels.
    FlushSprites();
    bool set = FadeOn(share, false);
    bool drawn = AddView(view, type, o, distance, limit, level);
    FlushSprites();
    if (set) FadeOff();
    set = FadeOn(share, true);
    drawn |= AddView(view, type, o, distance, limit, raised);
    FlushSprites();
    if (set) FadeOff();
    return drawn;
}

void FlushSprites() {
    DrawBatch(s_sprites.sheet);
}

bool DrawSprite(const View& view, const StaticObjectType& type, const CStaticObject& object, float distance,
                float limit) {
    const bool drawn = AddSprite(view, type, object, distance, limit);
    FlushSprites();
    return drawn;
}

bool AddSpriteToSheet(unsigned int viewTexture, const uint8_t* rgba) {
    if (!viewTexture || s_sprites.cellOfView.count(viewTexture)) return true;
    if (s_sprites.cellsUsed >= kSheetColumns * kSheetRows) return false;
    if (!s_sprites.sheet) MakeSheet();
    const int cell = s_sprites.cellsUsed++;
    s_sprites.cellOfView[viewTexture] = cell;
    glBindTexture(GL_TEXTURE_2D, s_sprites.sheet);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    std::vector<uint8_t> image(rgba, rgba + kSpriteImageSize * kSpriteImageSize * 4);
    // Smaller levels keep the view's coverage and stay opaque where they pass the alpha test:
    // averaged alone they thinned out and let the sky through the blending.
    const float coverage = AlphaCoverage(rgba, kSpriteImageSize, kSpriteImageSize, kSpriteAlphaThreshold);
    for (int level = 0, n = kSpriteImageSize; level < kSheetLevels; ++level, n /= 2) {
        MipLevel upload{n, n, image};
        if (level > 0) {
            MatchAlphaCoverage(upload, coverage, kSpriteAlphaThreshold);
            SharpenAlpha(upload, kSpriteAlphaThreshold);
        }
        glTexSubImage2D(GL_TEXTURE_2D, level, (cell % kSheetColumns) * n, (cell / kSheetColumns) * n, n, n,
                        GL_RGBA, GL_UNSIGNED_BYTE, upload.rgba.data());
        if (n > 1) image = Halve(image, n);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    s_sprites.lastTexture = 0;
    return true;
}

// Forgets the cells and zeroes the counters too, so views must be added again before they can be
// batched; the next AddSpriteToSheet makes a new sheet.
void ReleaseSpriteSheet() {
    if (s_sprites.sheet) glDeleteTextures(1, &s_sprites.sheet);
    s_sprites = SpriteState{};
}

SpriteCounters& SpriteCount() {
    return s_sprites.counters;
}
