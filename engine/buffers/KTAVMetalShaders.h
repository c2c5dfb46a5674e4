#pragma once

// The shader functions of the GPU object, as C++ bodies for the software
// GPU: the quad vertex stage and seven fragment stages, registered under
// the names the shader library lists.
//
// Vertex: buffer 0 holds four {x, y, u, v} vertices, buffer 1 a 4x4
// column-major matrix that places them; (u, v) goes on to the fragments.
// YUV fragments: buffer 1 holds four float4 columns c0, c1, c2, o, and
// rgb = c0 (Y + o.x) + c1 (Cb + o.y) + c2 (Cr + o.z) on normalised samples.
class KTAVMetalShaders {
public:
    static constexpr const char* kVertex = "ktva_quadVertexShader";
    static constexpr const char* kCopy = "ktva_copyFragmentShader";
    static constexpr const char* kBGRA = "ktva_bgraFragmentShader";
    static constexpr const char* kRGBA = "ktva_rgbaFragmentShader";
    static constexpr const char* kNV12 = "ktva_nv12FragmentShader";
    static constexpr const char* kYUY2 = "ktva_yuy2FragmentShader";
    static constexpr const char* kY420 = "ktva_y420FragmentShader";
    static constexpr const char* kDebug = "ktva_debugFragmentShader";

    // The fragment functions in the order the GPU object builds pipelines.
    static constexpr const char* kFragments[7] = {kCopy, kBGRA, kRGBA, kNV12, kYUY2, kY420, kDebug};

    // Registers every body with the software GPU (once per process).
    static void Register();
};
