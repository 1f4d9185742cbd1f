/*
 * Writes and reads the static library format: three magic bytes, four version bytes, then a
 * declaration block holding the source paths and the declaration tree. Loading checks each part in
 * that order, prints a message naming the path at the first failure and returns 0. On success the
 * read tree is hung under a new driver-unit node, and 1 is returned.
 */
#include "image/static_library.h"

#include <cstdio>

namespace {

constexpr char kMagic[3] = {'K', 'L', '!'};

void reportLibrary(const char* format, const qestl::qestringW& path) {
    std::printf(format, qestl::narrow(path).c_str());
}

}  // namespace

bool writeStaticLibrary(qestl::qeistream& out, const qestl::WStringVector& sourcePaths,
                        const _KNode<qeAbstractNode>& root) {
    DeclarationAstWriter writer;
    // Both are serialized into the writer's own stream first, so `out` receives nothing when
    // either fails.
    if (!writeStringList(writer.stream, sourcePaths) || !writeDeclarationAst(writer, root)) return false;
    // Only the first byte carries the version; the loader rejects a file whose other three bytes
    // are not zero.
    const uint8_t version[4] = {kStaticLibraryVersion, 0, 0, 0};
    return out.write(kMagic, 3) == 3 && out.write(version, 4) == 4 && writeDeclarationBlock(out, writer);
}

int loadStaticLibrary(_KNode<qeAbstractNode>& projectRoot, uint32_t libraryNumber, SourcePathTable& sources,
                      qestl::qeistream& stream, const qestl::qestringW& path) {
    char magic[3] = {};
    if (stream.read(magic, 3) != 3 || magic[0] != kMagic[0] || magic[1] != kMagic[1] || magic[2] != kMagic[2]) {
        reportLibrary("损坏的静态库文件: %s\n", path);
        return 0;
    }
    uint8_t version[4] = {};
    if (stream.read(version, 4) != 4 || version[0] != kStaticLibraryVersion || version[1] != 0 || version[2] != 0 ||
        version[3] != 0) {
        reportLibrary("静态库是由不兼容版本的编译器创建的,请更新库: %s\n", path);
        return 0;
    }
    DeclarationAstReader reader;
    // The library number is cut to 16 bits, and that same value later marks the unit node.
    reader.unitLevel = static_cast<uint16_t>(libraryNumber);
    _KNode<qeAbstractNode> tree;
    if (!readDeclarationAst(reader, sources, tree, stream)) {
        reportLibrary("损坏的静态库文件: %s\n", path);
        return 0;
    }
    _KNode<qeAbstractNode> unit(emplaceAstNode());
    unit->kind = NodeKind::DriverUnit;
    unit->setText(qestl::narrow(path).view());
    markLibraryNode(*unit, reader.unitLevel);
    unit->editChildren().pushBack(tree);
    // The first library loaded into an empty project becomes the root itself.
    if (projectRoot) {
        projectRoot->editChildren().pushBack(unit);
    } else {
        projectRoot = unit;
    }
    return 1;
}
