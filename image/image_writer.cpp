// The program image of a compilation: its header values, its layout and the
// string-list file written beside it.
#include <cstdio>

#include "codegen/compile_context.h"
#include "codegen/context_image.h"
#include "diagnostics/diagnostics.h"
#include "foundation/whole_file.h"
#include "image/catalogue_image.h"
#include "image/debug_record.h"
#include "image/image_debug.h"
#include "image/image_header.h"
#include "image/image_layout.h"
#include "image/image_writer.h"
#include "options/compile_options.h"

namespace {

// Fills the writer-chosen header fields from the context and options; it mutates `options` by
// reloading `iconBytes` when compressing.
void fillImageHeader(CompileContext& context, ImageHeaderValues& header, CompileOptions& options) {
    header.version = static_cast<uint64_t>(parseVersionNumber(context.fileVersionText()));
    header.language = languageIdOf(context.languageText());
    header.timeStamp = imageTimeStamp();
    const model::Operand& exception = context.tables().exceptionOperand();
    // A null reference or a non-object operand leaves `rawBlockLength` at 0.
    if (exception.kind == model::kObjectReference && exception.target)
        header.rawBlockLength = exception.target.as<model::cbircode>()->address();
    // This runs after the exception address is stored, so with compression the icon length
    // replaces that address.
    if (options.compressImage) {
        // An unreadable icon leaves the raw block empty; the image is still
        // written.
        options.iconBytes.clear();
        // An empty icon path or a failed read leaves `iconBytes` empty, so `rawBlockLength`
        // becomes 0.
        if (!options.iconOrListingFile.empty() && !readWholeFile(options.iconOrListingFile, options.iconBytes))
            options.iconBytes.clear();
        header.options |= kImageCompressedFlag;
        header.rawBlockLength = options.iconBytes.size();
    }
    if (options.sharedModule) header.options |= kImageSharedModuleFlag;
}

void reportResourceFailure(CompileContext& context) {
    const codegen::ResourceTable& table = context.tables().resources();
    // The resource table's failure code -2 selects the "changed" diagnostic; any other code is
    // reported as unreadable. Either way the failed resource's name is reported.
    const Diagnostic& diagnostic = table.failedCode == -2 ? diag::ResourceChanged : diag::ResourceUnreadable;
    context.reportError(diagnostic, model::NodeHandle(), table.failedName);
}

// The string list is a side output: its failures only warn.
void writeStringTableFile(CompileContext& context, const CompileOptions& options) {
    if (options.stringListFile.empty()) return;
    cbjson document;
    context.tables().resources().exportStringTable(document, options.signedStringList != 0);
    qestl::qestringA text;
    document.toText(text);
    const qestl::qestringA path = qestl::narrow(options.stringListFile);
    if (writeFileWhole(options.stringListFile, reinterpret_cast<const uint8_t*>(text.c_str()), text.length()))
        std::printf("\n已输出字符串表 %s .\n", path.c_str());
    else
        std::printf("\n警告:无法输出字符串表.打开文件 %s 失败.\n", path.c_str());
}

}  // namespace

// Returns true only when `layoutImage` reports `Written`. Only then is the string-list file
// written.
bool writeImage(CompileContext& context, qestl::qeistream& out, CompileOptions& options,
                const CatalogueWatch* catalogue) {
    // Every string resource is placed: their index would only sit beside
    // the pool's while the image is encoded.
    context.tables().resources().releaseStringIndex();
    ImageLayoutInput input;
    input.parts = codegen::imagePartsOf(context);
    input.sections = context.tables().sectionStarts();
    input.names = &context.tables().namePool();
    input.catalogue = catalogue;
    fillImageHeader(context, input.header, options);
    // `debug` lives on this frame, and `input.debug` points to it until `layoutImage` returns;
    // with `noDebugInfo` the pointer stays null.
    DebugRecord debug;
    if (!options.noDebugInfo) {
        collectDebugRecord(context, debug, catalogue);
        input.debug = &debug;
    }
    // The address argument is ignored. Resources are written wherever the layout has placed the
    // writer.
    input.writeResources = [&context, catalogue](qestl::ByteWriter& writer, uint64_t) {
        codegen::ResourceTable& resources = context.tables().resources();
        // The catalogue's link names lead, as built with korvo while none
        // was written.
        const std::span<const uint8_t> links = catalogue != nullptr ? catalogue->linkRecords()
                                                                    : std::span<const uint8_t>();
        // With no link records, resources are written with the lent bytes. Otherwise link items
        // are passed instead.
        if (links.empty()) return resources.writeAll(writer, context.tables().lentBytes());
        writer.bytes(links.data(), links.size());
        const int64_t rest = resources.writeAll(writer, nullptr, catalogue->linkItems());
        // A negative failure passes through unchanged. Otherwise the link bytes are counted in: 40
        // link bytes plus 100 resource bytes returns 140.
        return rest < 0 ? rest : rest + static_cast<int64_t>(links.size());
    };
    const LayoutResult written = layoutImage(input, out);
    if (written == LayoutResult::ResourceFailed) reportResourceFailure(context);
    // An output failure returns false without a diagnostic, unlike a resource failure.
    if (written != LayoutResult::Written) return false;
    // A failure here only prints a warning and never changes the true result.
    writeStringTableFile(context, options);
    return true;
}
