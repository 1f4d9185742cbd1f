// Registers the built-ins as a compilation does, gives their records their
// addresses and writes what every image carries of them as C++ data
// (image/catalogue_image.h): the compiler then copies it instead of encoding
// it at every start. The registry and the encoders stay the one source.
#include <cstdio>
#include <string>
#include <vector>

#include "builtins/builtin_registry.h"
#include "codegen/compile_context.h"
#include "codegen/resource_table.h"
#include "driver/builtin_catalogue.h"
#include "image/catalogue_image.h"
#include "options/compile_options.h"

namespace {

template <typename Number>
void writeNumbers(std::FILE* out, const char* type, const char* name, const std::vector<Number>& numbers) {
    // An array may not be empty: a trailing 0 that no span covers.
    std::fprintf(out, "const %s %s[] = {", type, name);
    for (size_t i = 0; i < numbers.size(); ++i)
        std::fprintf(out, "%s%u,", i % 24 == 0 ? "\n    " : "", static_cast<unsigned>(numbers[i]));
    std::fprintf(out, "\n    0};\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp\n", argv[0]);
        return 2;
    }
    CompileOptions options;
    CompileContext context;
    context.setOptions(&options);
    registerBuiltinClasses(context, builtinCatalogue(), true);
    context.resolveOperands();
    context.assignAddresses();
    std::vector<uint8_t> operands;
    std::vector<uint32_t> ends;
    computeCatalogueTypeOperands(context, operands, ends);
    std::vector<uint8_t> links;
    std::vector<uint32_t> linkEnds;
    if (!computeCatalogueLinkRecords(context, links, linkEnds)) {
        std::fprintf(stderr, "a link name of the built-ins could not be written\n");
        return 1;
    }
    const size_t linkItems = context.tables().resources().items().size();
    CatalogueRecordCode run;
    computeCatalogueRecordCode(context, ends, run);
    CatalogueHeap heap;
    computeCatalogueHeap(context, heap);

    const std::string path = argv[1];
    const std::string temporary = path + ".tmp";
    std::FILE* out = std::fopen(temporary.c_str(), "w");
    if (out == nullptr) {
        std::perror(temporary.c_str());
        return 1;
    }
    std::fprintf(out, "// Written by korvo_catalogue_image_tool: do not edit.\n");
    std::fprintf(out, "#include \"image/catalogue_image.h\"\n\nnamespace {\n\n");
    writeNumbers(out, "uint8_t", "kTypeOperands", operands);
    writeNumbers(out, "uint32_t", "kTypeOperandEnds", ends);
    writeNumbers(out, "uint8_t", "kLinkRecords", links);
    writeNumbers(out, "uint32_t", "kLinkRecordEnds", linkEnds);
    writeNumbers(out, "uint8_t", "kRecordCode", run.code);
    writeNumbers(out, "uint32_t", "kRecordCodeEnds", run.ends);
    writeNumbers(out, "uint8_t", "kReflectionEntries", run.entries);
    writeNumbers(out, "uint32_t", "kResourceOffsets", run.resourceOffsets);
    writeNumbers(out, "uint8_t", "kHeapEntries", heap.entries);
    writeNumbers(out, "uint32_t", "kPoolOffsets", heap.poolOffsets);
    writeNumbers(out, "uint8_t", "kPoolBytes", heap.pool.bytes);
    writeNumbers(out, "uint32_t", "kPoolPlaces", heap.pool.places);
    writeNumbers(out, "uint8_t", "kDebugVariables", heap.debugVariables);
    writeNumbers(out, "uint32_t", "kDebugAddresses", heap.debugAddresses);
    std::fprintf(out, "\n}  // namespace\n\n");
    std::fprintf(out,
                 "CatalogueImage builtCatalogueImage() {\n"
                 "    return CatalogueImage{{kTypeOperands, %zu}, {kTypeOperandEnds, %zu}, {kLinkRecords, %zu},\n"
                 "                          {kLinkRecordEnds, %zu}, %zu,\n"
                 "                          {kRecordCode, %zu}, {kRecordCodeEnds, %zu}, {kReflectionEntries, %zu},\n"
                 "                          {kResourceOffsets, %zu},\n"
                 "                          %lluu, %lluu,\n"
                 "                          {kHeapEntries, %zu}, {kPoolOffsets, %zu}, %zu, %lluu, %lluu,\n"
                 "                          {{kPoolBytes, %zu}, %zu, %uu, {kPoolPlaces, %zu}},\n"
                 "                          {kDebugVariables, %zu}, {kDebugAddresses, %zu}, %lluu};\n"
                 "}\n",
                 operands.size(), ends.size(), links.size(), linkEnds.size(), linkItems, run.code.size(),
                 run.ends.size(), run.entries.size(), run.resourceOffsets.size(),
                 static_cast<unsigned long long>(run.runStart), static_cast<unsigned long long>(run.resourcesStart),
                 heap.entries.size(), heap.poolOffsets.size(), heap.members,
                 static_cast<unsigned long long>(heap.heapStart), static_cast<unsigned long long>(heap.poolBase),
                 heap.pool.bytes.size(), heap.pool.tableSize, static_cast<unsigned>(heap.pool.offsetMask),
                 heap.pool.places.size(), heap.debugVariables.size(), heap.debugAddresses.size(),
                 static_cast<unsigned long long>(heap.debugFirstAddress));
    const bool written = std::fclose(out) == 0;
    if (!written || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::perror(path.c_str());
        return 1;
    }
    return 0;
}
