// The names a class of the program was found to offer nothing for, asked
// as the scope around the code after a nearer scope found the name.
//
// Every simple name of a body is looked up in the class the body belongs
// to, after its locals and parameters: bench/varied_program.py names a
// local or a parameter some twenty times in a hundred lines, and that
// class, which lists none of them, was asked each time (about a fifth of a
// name's lookup). Once a candidate is found, a class that does not list the
// name adds nothing and notes nothing (no near misses, no failure): the
// answer is the same at every later question, for as long as its tables
// hold as many members as when it was given. Kept only for a class that
// offers no built-in member, no enum operation, no template method and no
// capture, and that no scope encloses: its own tables decide alone.
//
// A slot a question, overwritten by the next that falls on it: the names of
// one body are asked many times over while it is compiled, and a miss is a
// question asked in full. The slots are made at the first answer kept (a
// program that never asks makes none). The slot depends on where the class
// lies, which decides nothing but the time taken; the class's creation
// serial, not its place, says whose answer a slot holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "foundation/text_map.h"

namespace model {

class IRObject;
class ModelContext;

class ClassMissCache {
public:
    // Whether `scope`, asked for `name` with `flags` once a candidate is
    // found, was found to offer nothing, its tables unchanged since.
    bool offersNothing(const ModelContext& context, const IRObject& scope, const qestl::HashedText& name,
                       uint32_t flags) const;
    // Notes that it offered nothing just now, a candidate found before.
    void noteNothing(const ModelContext& context, const IRObject& scope, const qestl::HashedText& name, uint32_t flags);

private:
    static constexpr size_t kSlots = 64;
    // Longer names are asked in full each time.
    static constexpr size_t kLongestName = 22;
    // Made zeroed, all at once: an empty slot names no class.
    struct Slot {
        const IRObject* scope;
        // A class made where one went keeps no answer of the one before.
        uint64_t serial;
        size_t stamp;
        size_t hash;
        uint32_t flags;
        uint8_t size;
        char text[kLongestName];
    };
    // The member count of a class's tables, while nothing else may make it
    // offer a name; kNotKept else.
    static constexpr size_t kNotKept = SIZE_MAX;
    static size_t stampOf(const ModelContext& context, const IRObject& scope);
    static size_t slotOf(const IRObject& scope, size_t hash);
    std::unique_ptr<Slot[]> slots_;
};

}  // namespace model
