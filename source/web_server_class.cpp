// The web-server main class of a server-page project: the template with a
// registration of every servlet translated from the pages.
#include "diagnostics/diagnostics.h"
#include "source/ast_nodes.h"
#include "source/source_processor.h"
#include "source/source_project.h"
#include "source/source_text.h"
#include "source/web_server_template.h"

namespace {

constexpr char kWebServerFile[] = "kweb_rt.lik";

}  // namespace

qestl::qestringA qeSourceProcessor::webServerSource() const {
    qestl::qestringA registrations;
    for (const qestl::qestringA& name : servletClasses_) {
        // One registration statement per name in servletClasses_, joined with no separator; with
        // no servlets the placeholder is replaced by an empty string.
        registrations.appendFormat("wb.registryServlet(new %s());", name.c_str());
    }
    qestl::qestringA source = webServerTemplate();
    source.replaceAll(kRegistryPlaceholder, registrations.c_str());
    return source;
}

bool qeSourceProcessor::parseWebServerClass(SourceProject& project) {
    qestl::qestringA source = webServerSource();

    _KNode<qeAbstractNode> unit = makeAstNode(NodeKind::SourceUnit, kWebServerFile);
    unit->setFileIndex(fileIndex_);
    // Parsing and the registered source file use the copy held in project.texts, not the local
    // string that ends with this call.
    SourceText kept = keepSourceText(project.texts, source.c_str(), source.length());
    fileIndex_ = project.addSourceFile(qestl::widen(kWebServerFile), kept.text);
    project_ = &project;
    if (!parseRegisteredText(kept.text, kept.length, unit)) {
        // The error names the generated file at position 0, 0.
        reportError(qestl::qestringA::format(diag::SyntaxErrorIn.text, kWebServerFile).c_str(), 0, 0);
        return false;
    }
    // The web-server unit becomes the root if none exists yet; otherwise it is appended under the
    // existing root.
    if (!project.root) {
        project.root = unit;
    } else {
        project.root->editChildren().pushBack(unit);
    }
    return true;
}
