// The XML documents a receiver gives of itself: one root element, the
// identity parameters first, then the document's own parameters, each an
// element named after the parameter with its current value's text.
#include <tinyxml.h>

#include <cstdint>

#include "receiver/Receiver.h"
#include "receiver/TextUtil.h"

namespace {

// Which of the four documents is built. It decides the root shape through shapeOf and which other
// parameters belong through isMember.
enum class Document { Receiver, Configuration, Definition, Status };

struct DocumentShape {
    const char* rootName;
    // When set, the root gets a TIME_STAMP attribute holding the local time at which the element
    // was built.
    bool timeStamp;
    // Whether a value that is not valid is written too.
    bool invalidValues;
};

// Receiver and Status documents are time-stamped. Only Status also writes parameters whose value
// is not valid.
DocumentShape shapeOf(Document document)
{
    switch (document) {
    case Document::Receiver:
        return {"RECEIVER", true, false};
    case Document::Configuration:
        return {"RECEIVER_CONFIGURATION", false, false};
    case Document::Definition:
        return {"RECEIVER_DEFINITION", false, false};
    case Document::Status:
        return {"RECEIVER_STATUS", true, true};
    }
    return {"", false, false};
}

constexpr char kTimeStamp[] = "TIME_STAMP";
constexpr char kCaProgramStatusList[] = "CA_PROGRAM_STATUS_LIST";
constexpr char kCaProgramStatus[] = "CA_PROGRAM_STATUS";
constexpr char kIndex[] = "Index";
constexpr char kProgramNumber[] = "PROGRAM_NUMBER";
constexpr char kProgramStatus[] = "PROGRAM_STATUS";

// InsertEndChild copies the node into the parent (TinyXML), so the element and text built on the
// stack may go out of scope afterwards.
void appendTextElement(TiXmlNode* parent, const char* name, const std::string& text)
{
    TiXmlElement element(name);
    TiXmlText content(text.c_str());
    element.InsertEndChild(content);
    parent->InsertEndChild(element);
}

// Whether a parameter that is neither identity nor list entry belongs to the
// document.
bool isMember(Receiver& receiver, Document document, int id)
{
    // The Receiver document takes every parameter left after the identity and list filters. The
    // other documents ask the receiver how it classifies the parameter.
    switch (document) {
    case Document::Receiver:
        return true;
    case Document::Configuration:
        return receiver.isConfigurationParameter(id);
    case Document::Definition:
        return receiver.isDefinitionParameter(id);
    case Document::Status:
        return receiver.isStatusParameter(id);
    }
    return false;
}

void appendParameters(Receiver& receiver, Document document, bool identityPass, TiXmlElement* root)
{
    const bool invalidValues = shapeOf(document).invalidValues;
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) {
        if (!receiver.isParameterSupported(id))
            continue;
        const bool identity = receiver.isIdentityParameter(id);
        // The identity pass keeps only identity parameters. The other pass drops identity
        // parameters, list parameters and non-members. So identity elements come first and appear
        // once, and list parameters never come from here.
        if (identityPass ? !identity : (identity || receiver.isListParameter(id) || !isMember(receiver, document, id)))
            continue;
        const ParameterValue* value = receiver.getValue(id, 0);
        // Skipped only in documents whose shape leaves out invalid values.
        if (!invalidValues && !value->valid)
            continue;
        // The element name is the parameter's text from valueText(ALL_PARAMETERS, id), and its
        // content is the index-0 value.
        appendTextElement(root, receiver.valueText(ALL_PARAMETERS, id).c_str(), value->toString());
    }
}

// The CAM's per-program status; entries without a status or a program
// number are left out, the others keep their position as "Index".
void appendCaProgramStatusList(Receiver& receiver, TiXmlElement* root)
{
    // Both the list size and the status must be supported, or no list element is added at all.
    if (!receiver.isParameterSupported(SIZE_CA_PROGRAM_LIST) || !receiver.isParameterSupported(CA_PROGRAM_STATUS))
        return;
    TiXmlElement list(kCaProgramStatusList);
    // The bound is read again on each pass from the index-0 size value; a size of 0 or less yields
    // an empty list element.
    for (int i = 0; i < receiver.getValue(SIZE_CA_PROGRAM_LIST, 0)->toShort(); ++i) {
        const ParameterValue* status = receiver.getListValue(CA_PROGRAM_STATUS, i, 0);
        if (!status->valid)
            continue;
        // The number comes from CA_PROGRAM_NUMBER, or else from VPROGRAM_NUMBER. With neither
        // supported, every entry is skipped and the list element stays empty.
        int numberId = 0;
        if (receiver.isParameterSupported(CA_PROGRAM_NUMBER))
            numberId = CA_PROGRAM_NUMBER;
        else if (receiver.isParameterSupported(VPROGRAM_NUMBER))
            numberId = VPROGRAM_NUMBER;
        else
            continue;
        const uint16_t number = static_cast<uint16_t>(receiver.getListValue(numberId, i, 0)->toShort());
        // After the 16-bit cast, a number of 0 is taken as no program, and the entry is left out.
        if (number == 0)
            continue;
        // Twelve characters hold any base-10 int with its sign. The buffer is reused because each
        // text is taken over by the element before the next intToText call overwrites it.
        char digits[12];
        TiXmlElement entry(kCaProgramStatus);
        // Index keeps the entry's position, so skipped entries leave gaps; keeping entries 0 and 2
        // writes Index 0 and Index 2.
        entry.SetAttribute(kIndex, intToText(i, digits, 10));
        appendTextElement(&entry, kProgramNumber, intToText(number, digits, 10));
        appendTextElement(&entry, kProgramStatus, status->toString());
        list.InsertEndChild(entry);
    }
    root->InsertEndChild(list);
}

// Order inside the root: identity parameters, then the document's own parameters, then (for Status
// only) the CA program list. The root is copied into `parent` only at the end.
void addDocumentElement(Receiver& receiver, Document document, TiXmlNode* parent)
{
    const DocumentShape shape = shapeOf(document);
    TiXmlElement root(shape.rootName);
    if (shape.timeStamp)
        root.SetAttribute(kTimeStamp, timeStampText().c_str());
    appendParameters(receiver, document, true, &root);
    appendParameters(receiver, document, false, &root);
    if (document == Document::Status)
        appendCaProgramStatusList(receiver, &root);
    parent->InsertEndChild(root);
}

// Builds a fresh document holding only this root, writes it to `stream`, and always answers 0.
int printDocument(Receiver& receiver, Document document, FILE* stream)
{
    TiXmlDocument xml;
    addDocumentElement(receiver, document, &xml);
    xml.SaveFile(stream);
    return 0;
}

// A file that cannot be written is not reported: nothing calls these to
// save a file, and callers take 0 as their answer.
int saveDocument(Receiver& receiver, Document document, const std::string& fileName)
{
    // The document carries the file name, so SaveFile() with no argument writes to that name. Its
    // result is not used, and the answer is always 0.
    TiXmlDocument xml(fileName.c_str());
    addDocumentElement(receiver, document, &xml);
    xml.SaveFile();
    return 0;
}

} // namespace

// Each public member below maps to one Document value. The add* members attach the root under the
// caller's node, while print* and save* build a separate document.
void Receiver::addReceiverElement(TiXmlNode* parent)
{
    addDocumentElement(*this, Document::Receiver, parent);
}

void Receiver::addConfigurationElement(TiXmlNode* parent)
{
    addDocumentElement(*this, Document::Configuration, parent);
}

void Receiver::addDefinitionElement(TiXmlNode* parent)
{
    addDocumentElement(*this, Document::Definition, parent);
}

void Receiver::addStatusElement(TiXmlNode* parent)
{
    addDocumentElement(*this, Document::Status, parent);
}

int Receiver::printReceiverXml(FILE* stream)
{
    return printDocument(*this, Document::Receiver, stream);
}

int Receiver::printConfigurationXml(FILE* stream)
{
    return printDocument(*this, Document::Configuration, stream);
}

int Receiver::printDefinitionXml(FILE* stream)
{
    return printDocument(*this, Document::Definition, stream);
}

int Receiver::printStatusXml(FILE* stream)
{
    return printDocument(*this, Document::Status, stream);
}

int Receiver::saveReceiverXml(const std::string& fileName)
{
    return saveDocument(*this, Document::Receiver, fileName);
}

int Receiver::saveConfigurationXml(const std::string& fileName)
{
    return saveDocument(*this, Document::Configuration, fileName);
}

int Receiver::saveDefinitionXml(const std::string& fileName)
{
    return saveDocument(*this, Document::Definition, fileName);
}

int Receiver::saveStatusXml(const std::string& fileName)
{
    return saveDocument(*this, Document::Status, fileName);
}
