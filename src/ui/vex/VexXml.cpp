/*
 * Answers script reads, writes and method calls on XML nodes, documents and attribute sets by
 * passing opaque handles to the implementation in gpVexXmlImpl. A read tries the node members
 * first, then for a document the document members, and last the general object lookup. Native
 * methods get the handle back through HandleOf, so a missing implementation or handle ends in a
 * default answer instead of a call. Node values and attribute sets only borrow their handles; a
 * document value creates its own and gives it back in PreDestroy.
 */
#include "ui/vex/VexXml.h"

#include <cstring>

#include "ui/vex/VexActionInterpreter.h"
#include "ui/vex/VexArray.h"
#include "ui/vex/VexGlobals.h"
#include "ui/vex/VexLibrary.h"
#include "ui/vex/VexScalars.h"

IVexXmlNode* gpVexXmlImpl = nullptr;

namespace {

// The implementation and the handle of a node value; null when either is
// missing.
void* HandleOf(VexValue* value) {
    // The kind tests must come before the cast below, which checks nothing itself: a value of
    // another kind would have unrelated memory read as a handle. Documents pass too, since VexXml
    // derives from VexXmlNode.
    if (gpVexXmlImpl == nullptr || value == nullptr || !value->getIsDefined() ||
        (!value->isXmlNode() && !value->isXml())) {
        return nullptr;
    }
    return static_cast<VexXmlNode*>(value)->GetHandle();
}

// A text of the implementation, "null" when it has none.
VexValue* TextValue(bool (IVexXmlNode::*get)(void*, JXStringC&), void* handle) {
    // The getter is a member pointer, so one function serves every text member. The fallback is
    // the four-letter string, not a null value. Callers pass a null handle when there is no
    // implementation, and the short circuit then keeps gpVexXmlImpl from being dereferenced.
    JXStringC text;
    if (handle == nullptr || !(gpVexXmlImpl->*get)(handle, text)) {
        text = "null";
    }
    VexString* value = VexString::Create();
    if (value == nullptr) {
        return gpUndefinedValue;
    }
    value->GetString() = text;
    return value;
}

// Every call wraps the handle in a new value, so reading the same relative twice gives two script
// objects over one handle. A null handle, such as the next sibling of a last child, becomes
// undefined.
VexValue* NodeValue(void* handle) {
    if (handle == nullptr) {
        return gpUndefinedValue;
    }
    VexXmlNode* node = new VexXmlNode(handle);
    return node != nullptr ? static_cast<VexValue*>(node) : gpUndefinedValue;
}

// The first argument's text when it is a string.
bool StringArgument(int argCount, JXStringC& out) {
    // The value is fetched before the count is checked, but it is dereferenced only once the count
    // is known to be at least 1. `out` stays untouched when the answer is false.
    VexValue* value = VexNativeArgument(0, argCount);
    if (argCount < 1 || !value->isString()) {
        return false;
    }
    value->toString(out);
    return true;
}

// Stands behind the node methods that would change or copy the tree, so a script can call them and
// gets undefined while the tree stays as it is.
VexValue* Method_nothing(VexValue*, int) {
    return gpUndefinedValue;
}

VexValue* Method_hasChildNodes(VexValue* thisValue, int) {
    void* handle = HandleOf(thisValue);
    return VexBoolean::Create(handle != nullptr && gpVexXmlImpl->ChildCount(handle) > 0);
}

VexValue* Method_toString(VexValue* thisValue, int) {
    return TextValue(&IVexXmlNode::ToText, HandleOf(thisValue));
}

VexValue* Method_load(VexValue* thisValue, int argCount) {
    void* handle = HandleOf(thisValue);
    JXStringC url;
    // HandleOf also accepts plain nodes, so isXml is tested again here: Load takes a document
    // handle. The call returns undefined either way; a script reads the outcome from "loaded" and
    // "status".
    if (handle != nullptr && thisValue->isXml() && StringArgument(argCount, url)) {
        gpVexXmlImpl->Load(handle, url.c_str());
    }
    return gpUndefinedValue;
}

VexValue* Method_parseXml(VexValue* thisValue, int argCount) {
    void* handle = HandleOf(thisValue);
    JXStringC text;
    if (handle != nullptr && thisValue->isXml() && StringArgument(argCount, text)) {
        gpVexXmlImpl->Parse(handle, text.c_str());
    }
    return gpUndefinedValue;
}

VexValue* Method_getBytesTotal(VexValue* thisValue, int) {
    void* handle = HandleOf(thisValue);
    return VexInteger::Create(handle != nullptr ? gpVexXmlImpl->GetBytesTotal(handle) : 0);
}

VexValue* Method_getBytesLoaded(VexValue* thisValue, int) {
    void* handle = HandleOf(thisValue);
    return VexInteger::Create(handle != nullptr ? gpVexXmlImpl->GetBytesLoaded(handle) : 0);
}

// NodeMemberLookup searches this table, so these names answer on documents as well as on plain
// nodes.
VexSharedMethod gNodeMethods[] = {
    {"appendChild", Method_nothing, nullptr},         {"cloneNode", Method_nothing, nullptr},
    {"hasChildNodes", Method_hasChildNodes, nullptr}, {"insertBefore", Method_nothing, nullptr},
    {"removeNode", Method_nothing, nullptr},          {"toString", Method_toString, nullptr},
};

// Only VexXml::objectMemberLookup searches these, after the node members, so a plain node does not
// offer them.
VexSharedMethod gDocumentMethods[] = {
    {"getBytesTotal", Method_getBytesTotal, nullptr},
    {"getBytesLoaded", Method_getBytesLoaded, nullptr},
    {"load", Method_load, nullptr},
    {"parseXml", Method_parseXml, nullptr},
};

struct RelationName {
    const char* name;
    IVexXmlNode::Relation relation;
};
constexpr RelationName kRelations[] = {
    {"firstChild", IVexXmlNode::Relation::FirstChild},
    {"lastChild", IVexXmlNode::Relation::LastChild},
    {"nextSibling", IVexXmlNode::Relation::NextSibling},
    {"previousSibling", IVexXmlNode::Relation::PreviousSibling},
    {"parentNode", IVexXmlNode::Relation::Parent},
};

// Matches case exactly, while objectMemberSet ignores case: "nodename" can be written but is not
// found by a read. Callers check IsValid first.
bool Is(const JXStringC* name, const char* text) {
    return std::strcmp(name->c_str(), text) == 0;
}

}  // namespace

// There are two kinds of miss. A null pointer means the name is no node member and the caller
// should look elsewhere; gpUndefinedValue means the name is known but has nothing to show, such as
// "firstChild" of a node without children.
VexValue* VexXmlNode::NodeMemberLookup(const JXStringC* name) {
    if (name == nullptr || !name->IsValid()) {
        return nullptr;
    }
    if (VexNativeFunction* method = VexSharedMethodNamed(gNodeMethods, name)) {
        return method;
    }
    // Dropping the handle when there is no implementation lets the branches below test the handle
    // alone before they call through gpVexXmlImpl.
    void* handle = gpVexXmlImpl != nullptr ? mHandle : nullptr;
    if (Is(name, "attributes")) {
        // Each read builds a new set from the node's current attributes, so a set obtained earlier
        // does not pick up later changes.
        VexXmlAttributes* attributes = new VexXmlAttributes(kVexKindXmlAttributes, handle);
        return attributes != nullptr ? static_cast<VexValue*>(attributes) : gpUndefinedValue;
    }
    if (Is(name, "childNodes")) {
        VexArray* children = new VexArray();
        if (children == nullptr) {
            return gpUndefinedValue;
        }
        const int32_t count = handle != nullptr ? gpVexXmlImpl->ChildCount(handle) : 0;
        // The bound excludes kMaxArrayIndex itself, and children beyond it are left out. The array
        // is a copy: changing it does not change the tree.
        for (int32_t i = 0; i < count && i < VexArray::kMaxArrayIndex; ++i) {
            children->set(i, NodeValue(gpVexXmlImpl->ChildAt(handle, i)));
        }
        return children;
    }
    for (const RelationName& row : kRelations) {
        if (Is(name, row.name)) {
            return NodeValue(handle != nullptr ? gpVexXmlImpl->Related(handle, row.relation)
                                               : nullptr);
        }
    }
    if (Is(name, "nodeName")) {
        return TextValue(&IVexXmlNode::GetName, handle);
    }
    if (Is(name, "nodeValue")) {
        return TextValue(&IVexXmlNode::GetValue, handle);
    }
    if (Is(name, "nodeType")) {
        return VexInteger::Create(handle != nullptr ? gpVexXmlImpl->GetNodeType(handle) : 0);
    }
    return nullptr;
}

// Any non-null answer ends the lookup, undefined included, so a general object member cannot stand
// in for an absent relative.
VexValue* VexXmlNode::objectMemberLookup(VexValue* target, const JXStringC* name) {
    if (target != nullptr) {
        if (VexValue* member = NodeMemberLookup(name)) {
            return member;
        }
    }
    return VexObject::objectMemberLookup(target, name);
}

// Returning 1 on every path ends the write here, so no script member is created on the node.
// VexXmlAttributes returns 0 where the member table is to store the value as well.
int VexXmlNode::objectMemberSet(VexValue*, const JXStringC* name, VexValue* value) {
    if (name == nullptr || !name->IsValid() || value == nullptr || !value->isString() ||
        gpVexXmlImpl == nullptr || mHandle == nullptr) {
        return 1;
    }
    JXStringC text;
    value->toString(text);
    if (name->EqualNoCase("NodeName")) {
        gpVexXmlImpl->SetName(mHandle, text.c_str());
    } else if (name->EqualNoCase("NodeValue")) {
        gpVexXmlImpl->SetValue(mHandle, text.c_str());
    }
    return 1;
}

void VexXmlNode::PreDestroy() {
    // The handle is borrowed from the implementation's tree, so it is forgotten and not released.
    mHandle = nullptr;
}

void VexXmlNode::CleanNativeFunctions() {
    VexDropSharedMethods(gNodeMethods);
    VexDropSharedMethods(gDocumentMethods);
}

// The base starts with a null handle, so without an implementation the document stays in the state
// where its members give defaults.
VexXml::VexXml(VexValue* source) : VexXmlNode(kVexKindXml, nullptr) {
    if (gpVexXmlImpl == nullptr) {
        return;
    }
    JXStringC text;
    const bool isText = source != nullptr && source->isString();
    if (isText) {
        source->toString(text);
    }
    // A source that is not a string passes null, not an empty text, which asks for an empty
    // document. A null result is kept as it is and reads like a missing handle.
    mHandle = gpVexXmlImpl->CreateDocument(isText ? text.c_str() : nullptr);
}

VexValue* VexXml::objectMemberLookup(VexValue* target, const JXStringC* name) {
    if (target == nullptr || name == nullptr || !name->IsValid()) {
        return VexObject::objectMemberLookup(target, name);
    }
    VexValue* member = NodeMemberLookup(name);
    // An undefined node member does not end the search yet, but it is remembered. "firstChild" of
    // an empty document passes all the names below and returns undefined at the last test, without
    // reaching the general lookup.
    if (member != nullptr && member->getIsDefined()) {
        return member;
    }
    if (VexNativeFunction* method = VexSharedMethodNamed(gDocumentMethods, name)) {
        return method;
    }
    void* handle = gpVexXmlImpl != nullptr ? mHandle : nullptr;
    if (Is(name, "contentType")) {
        return TextValue(&IVexXmlNode::GetContentType, handle);
    }
    if (Is(name, "docTypeDecl")) {
        return TextValue(&IVexXmlNode::GetDocTypeDecl, handle);
    }
    if (Is(name, "ignoreWhite")) {
        return VexBoolean::Create(handle != nullptr && gpVexXmlImpl->GetIgnoreWhite(handle));
    }
    if (Is(name, "loaded")) {
        return VexBoolean::Create(handle != nullptr && gpVexXmlImpl->GetLoaded(handle));
    }
    if (Is(name, "status")) {
        return VexInteger::Create(handle != nullptr ? gpVexXmlImpl->GetStatus(handle) : 0);
    }
    // These four names answer undefined here, so the general object lookup is never asked for
    // them.
    if (member != nullptr || Is(name, "createElement") || Is(name, "createTextNode") ||
        Is(name, "send") || Is(name, "sendAndLoad")) {
        return gpUndefinedValue;
    }
    return VexObject::objectMemberLookup(target, name);
}

void VexXml::PreDestroy() {
    // The handle is cleared before the release, so the value no longer carries it while the
    // implementation frees the document, and a second call releases nothing.
    void* document = mHandle;
    mHandle = nullptr;
    if (document != nullptr && gpVexXmlImpl != nullptr) {
        gpVexXmlImpl->ReleaseDocument(document);
    }
}

VexXmlAttributes::VexXmlAttributes(VexVirtualFunctionTable_Indices kind, void* node)
    : VexObject(kind, 8), mNode(node) {
    if (gpVexXmlImpl == nullptr || mNode == nullptr) {
        return;
    }
    const int32_t count = gpVexXmlImpl->AttributeCount(mNode);
    for (int32_t i = 0; i < count; ++i) {
        JXStringC name;
        JXStringC value;
        // An attribute that cannot be read or has no name is skipped, and the loop goes on with
        // the next one.
        if (!gpVexXmlImpl->AttributeAt(mNode, i, name, value) || name.IsEmpty()) {
            continue;
        }
        VexString* text = VexString::Create();
        if (text != nullptr) {
            text->GetString() = value;
            // Filling the table directly bypasses objectMemberSet, so the texts just read are not
            // written back to the implementation.
            mHash.Set(&name, text);
        }
    }
}

int VexXmlAttributes::objectMemberSet(VexValue*, const JXStringC* name, VexValue* value) {
    if (name == nullptr || !name->IsValid() || value == nullptr || !value->isString()) {
        return 1;
    }
    // Without an implementation or a node only this forwarding is skipped; the string still
    // reaches the member table through the 0 below.
    if (gpVexXmlImpl != nullptr && mNode != nullptr) {
        JXStringC text;
        value->toString(text);
        gpVexXmlImpl->SetAttribute(mNode, name->c_str(), text.c_str());
    }
    // The member table keeps the new text too, so the set reads it back.
    return 0;
}

void VexXmlAttributes::PreDestroy() {
    mNode = nullptr;
}
