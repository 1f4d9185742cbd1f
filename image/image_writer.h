// The compiled outputs written into a byte stream: the program image and the
// link library.
#pragma once

#include "foundation/stream.h"

class CatalogueWatch;
class CompileContext;
struct CompileOptions;

// Each is true when the whole output was written.
// `catalogue`, when given, holds the type operands built with korvo of the
// catalogue's records it watched.
bool writeImage(CompileContext& context, qestl::qeistream& out, CompileOptions& options,
                const CatalogueWatch* catalogue = nullptr);
bool writeLinkLibrary(CompileContext& context, qestl::qeistream& out, const CompileOptions& options);
