// A class's lookup of a name that a scope nearer than the class answered
// already with a value: a local or a parameter of the method being compiled.
//
// Every identifier of a body is looked up in the body's frame, then in the
// class around it (ClassObject::bindIntrinsicMember), which walks its tables
// and then the scopes around it. In bench/varied_program.py more than half
// of the identifiers are locals and parameters (some 21 thousand lookups in
// 10k lines); the class lists none of their names, adds nothing and stops at
// itself, and finding that out was a quarter of such a lookup. The same
// answer is read here from what decides it, without the walk.
#pragma once

#include "foundation/text_map.h"
#include "model/ir_object.h"
#include "model/model_context.h"

namespace model {

// True when `scope`'s bindIntrinsicMember of `name` would add no candidate,
// note no failure and end its outward walk at the scope itself: the
// candidates found so far hide the scopes further out, and `scope` is a plain
// class of the program (no built-in members, no enum members named `name` or
// `value`, no template methods in the compilation) whose tables list no
// member of the name and that captured no local. False whenever in doubt.
bool foundNearerThan(ModelContext& context, IRObject& scope, const qestl::HashedText& name);

}  // namespace model
