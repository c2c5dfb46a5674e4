#pragma once

// The conversion shader functions: "UMVBlit_Vertex", the "UMVBlit_*"
// fragment family and the "UMVConvert_*" kernel family. They are registered
// with the software GPU before main; registering again puts them back after
// a test has replaced them.
void RegisterUMVShaderFunctions();
// Referenced by the Metal frame library so that linking it links these.
bool AreUMVShaderFunctionsRegistered();
