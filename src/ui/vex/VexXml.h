#pragma once

// XML documents, nodes and attribute sets over a host XML implementation.
// The runtime parses nothing itself: the implementation holds the tree and
// the script values carry its opaque handles. Without an implementation, or
// without a handle, every member answers the empty defaults ("null" texts,
// false, 0, undefined).

#include <cstdint>

#include "ui/vex/JXStringC.h"
#include "ui/vex/VexObject.h"

// The host's XML implementation. Handles are its own; the runtime only
// stores them and hands them back. Text results go into `out` and report
// whether the implementation had a text.
class IVexXmlNode {
public:
    enum class Relation { FirstChild, LastChild, NextSibling, PreviousSibling, Parent };

    virtual ~IVexXmlNode() = default;

    // Documents. `text` null makes an empty document; a null result means
    // no document could be made.
    virtual void* CreateDocument(const char* text) = 0;
    virtual void ReleaseDocument(void* document) = 0;
    virtual void Parse(void* document, const char* text) = 0;
    virtual void Load(void* document, const char* url) = 0;
    virtual bool GetContentType(void* document, JXStringC& out) = 0;
    virtual bool GetDocTypeDecl(void* document, JXStringC& out) = 0;
    virtual bool GetIgnoreWhite(void* document) = 0;
    virtual bool GetLoaded(void* document) = 0;
    virtual int32_t GetStatus(void* document) = 0;
    virtual int32_t GetBytesTotal(void* document) = 0;
    virtual int32_t GetBytesLoaded(void* document) = 0;

    // Nodes (a document is also a node).
    virtual int32_t ChildCount(void* node) = 0;
    virtual void* ChildAt(void* node, int32_t index) = 0;
    // Null when there is no such node.
    virtual void* Related(void* node, Relation relation) = 0;
    virtual bool GetName(void* node, JXStringC& out) = 0;
    virtual bool GetValue(void* node, JXStringC& out) = 0;
    virtual int32_t GetNodeType(void* node) = 0;
    virtual void SetName(void* node, const char* name) = 0;
    virtual void SetValue(void* node, const char* value) = 0;
    virtual bool ToText(void* node, JXStringC& out) = 0;

    // Attributes of a node.
    virtual int32_t AttributeCount(void* node) = 0;
    virtual bool AttributeAt(void* node, int32_t index, JXStringC& name, JXStringC& value) = 0;
    virtual void SetAttribute(void* node, const char* name, const char* value) = 0;
};

// The implementation in use; null when the host installs none (this game's
// host installs none).
extern IVexXmlNode* gpVexXmlImpl;

class VexXmlNode : public VexObject {
public:
    explicit VexXmlNode(void* handle) : VexXmlNode(kVexKindXmlNode, handle) {}

    void* GetHandle() const { return mHandle; }

    VexValue* objectMemberLookup(VexValue* target, const JXStringC* name) override;
    // "NodeName" and "NodeValue" (any case) with a string reach the
    // implementation; every other write is accepted and ignored.
    int objectMemberSet(VexValue* target, const JXStringC* name, VexValue* value) override;
    void PreDestroy() override;

    static void CleanNativeFunctions();

protected:
    VexXmlNode(VexVirtualFunctionTable_Indices kind, void* handle)
        : VexObject(kind, 8), mHandle(handle) {}
    // The node members alone; null for names that are not node members.
    VexValue* NodeMemberLookup(const JXStringC* name);

    void* mHandle;
    int32_t mReserved = 0;
};

class VexXml final : public VexXmlNode {
public:
    // A document made by the implementation from `source`'s text when it
    // is a string, empty otherwise (null: an empty document).
    explicit VexXml(VexValue* source);

    VexValue* objectMemberLookup(VexValue* target, const JXStringC* name) override;
    // Hands the document back to the implementation.
    void PreDestroy() override;
};

class VexXmlAttributes final : public VexObject {
public:
    // The node's attributes become string members.
    VexXmlAttributes(VexVirtualFunctionTable_Indices kind, void* node);

    // A string write also reaches the implementation's attribute; writes
    // of other values are ignored.
    int objectMemberSet(VexValue* target, const JXStringC* name, VexValue* value) override;
    void PreDestroy() override;

private:
    void* mNode;
};
