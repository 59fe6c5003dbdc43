/*
 * Gives constant answers: both point conversions return 0 and leave their outputs unwritten, and
 * the sphere tests return 1 whatever their arguments.
 */
#include "app/Frustum.h"

int ProjectPoint(double, double, double, double*, double*, double*) {
    return 0;
}
int UnprojectPoint(double, double, double, double*, double*, double*) {
    return 0;
}
void ExtractFrustum() {}
void PlaneFromPoints(FrustumPlane* out, const FrustumPoint&, const FrustumPoint&, const FrustumPoint&) {
    *out = FrustumPlane{};
}
int SphereInFrustum(float, float, float, float) {
    return 1;
}
int SphereInFrustumFlagged(float, float, float, float, unsigned char*) {
    return 1;
}
int SphereInFrustumNoFar(float, float, float, float) {
    return 1;
}
void SetReflectionClipPlane() {}
// Callers share one static array; the side indexes it unchecked and must be 0 to 5.
const FrustumPlane& GetFrustumPlane(FrustumSide side) {
    static FrustumPlane planes[6];
    return planes[side];
}
