#pragma once
// The welding rule and its two forms (indexed and full search), and the ".cbb"/".cbi" file forms
// with the soundness check of a cached pair. No file access, so the fuzz targets link it alone.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/Pipeline.h"

// Corners weld when position and both texture-coordinate pairs are exactly equal and their
// normals' dot product is above this; colours are not compared.
constexpr float kWeldNormalDot = 0.2f;

// The welding itself, near-linear (candidates indexed by exact position and texture coordinates)
// and the plain quadratic search; both give the same result.
void WeldVertices(const PipelineVertex* input, int count, std::vector<PipelineVertex>& unique,
                  std::vector<int>& indices);
void WeldVerticesQuadratic(const PipelineVertex* input, int count, std::vector<PipelineVertex>& unique,
                           std::vector<int>& indices);

// Cache file images.
std::vector<uint8_t> EncodeWeldVertices(const PipelineVertex* vertices, int count);
std::vector<uint8_t> EncodeWeldIndices(const int* indices, int count);
// False for a short, oversized or foreign image (the count must match the bytes exactly).
bool ParseWeldVertices(const uint8_t* data, size_t size, std::vector<PipelineVertex>& vertices);
// False when the element size is not 4 or a value is cut short.
bool ParseWeldIndices(const uint8_t* data, size_t size, std::vector<int>& indices);
// True when the cached pair is a sound welding of the input: as many indices as corners, each in
// range, each naming a vertex that matches its corner by the weld rule, no more vertices than corners.
bool WeldingMatchesInput(const PipelineVertex* input, int count, const std::vector<PipelineVertex>& unique,
                         const std::vector<int>& indices);
