// The XML documents a receiver gives of itself, read back with the library
// that wrote them, and the printed layout of the status document.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "receiver/families/K60.h"
#include "receiver/families/K60E.h"
#include "tests/support/FilledK60.h"
#include "tests/support/TestFiles.h"

namespace {

// Passed to k60ReplyOf to build the reply packets for the K60 and the K60E used below.
constexpr uint8_t kK60 = 0x70;
constexpr uint8_t kK60E = 0x73;

// A K60E that decoded a few values: the rest of its status was never decoded.
std::unique_ptr<FilledK60<K60E>> decodedK60E()
{
    const auto packet = k60ReplyOf(kK60E);
    auto r = std::make_unique<FilledK60<K60E>>(packet.data());
    r->setCurrentValue(RECEIVER_IP, "10.1.2.3", 0);
    r->setCurrentValue(SIGNAL_LOCK, "1", 0);
    r->setCurrentValue(LBAND_FREQUENCY, "1210", 0);
    r->setCurrentValue(CAM_STATUS, "7", 0);
    // CAM entries: 0 decoding, 1 without program number, 2 searching, 3
    // with a number that is 0 in 16 bits, 4 without status.
    const struct {
        const char* number;
        const char* status;
    } entries[] = {{"100", "3"}, {"0", "2"}, {"40000", "2"}, {"65536", "3"}, {"200", nullptr}};
    // Entries with a null status get only a program number. StatusDocumentReadBack expects just
    // entries 0 and 2 in the printed list, so entries 1, 3 and 4 are the cases the printer must
    // leave out.
    for (int i = 0; i < 5; ++i) {
        r->entry(CA_PROGRAM_NUMBER, i, entries[i].number);
        if (entries[i].status != nullptr)
            r->setListValue(CA_PROGRAM_STATUS, i, entries[i].status);
    }
    return r;
}

// Runs one of the Receiver print methods into an open_memstream buffer and returns every byte it
// wrote. POSIX settles text and length only once the stream is flushed or closed, so the string is
// built after fclose, and the buffer is released with free.
std::string printed(Receiver& r, int (Receiver::*print)(FILE*))
{
    char* text = nullptr;
    size_t length = 0;
    FILE* memory = open_memstream(&text, &length);
    EXPECT_EQ(0, (r.*print)(memory));
    std::fclose(memory);
    std::string result(text, length);
    std::free(text);
    return result;
}

// Gives element names in document order. FirstChildElement and NextSiblingElement visit only
// elements, so text and comment nodes never appear.
std::vector<std::string> childNames(const TiXmlElement* element)
{
    std::vector<std::string> names;
    for (const TiXmlElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
        names.push_back(child->Value());
    return names;
}

// Gives the first index of name, or names.size() when it is missing. Callers test presence with
// EXPECT_LT against the size and absence with EXPECT_EQ.
size_t positionOf(const std::vector<std::string>& names, const std::string& name)
{
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return i;
    return names.size();
}

// Tells three cases apart: no such child gives "(absent)", a child with no text gives "", and
// otherwise the child's text. An empty expectation therefore means the element is printed but
// empty.
const char* textOf(const TiXmlElement* root, const char* name)
{
    const TiXmlElement* element = root->FirstChildElement(name);
    if (element == nullptr)
        return "(absent)";
    return element->GetText() != nullptr ? element->GetText() : "";
}

// A four-digit year, two-digit month and day, a one- or two-digit hour and milliseconds. It checks
// the TIME_STAMP attribute and masks it before the fixture comparison.
const std::regex kTimeStamp(R"(\d{4}/\d\d/\d\d \d{1,2}:\d\d:\d\d\.\d{3})");

TEST(XmlDocuments, StatusDocumentReadBack)
{
    auto r = decodedK60E();
    TiXmlDocument document;
    document.Parse(printed(*r, &Receiver::printStatusXml).c_str());
    ASSERT_FALSE(document.Error()) << document.ErrorDesc();
    const TiXmlElement* root = document.RootElement();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->Value(), "RECEIVER_STATUS");
    ASSERT_NE(root->Attribute("TIME_STAMP"), nullptr);
    // regex_match needs the whole attribute to match, so trailing characters fail.
    EXPECT_TRUE(std::regex_match(root->Attribute("TIME_STAMP"), kTimeStamp)) << root->Attribute("TIME_STAMP");

    const std::vector<std::string> names = childNames(root);
    // Guards names[0] to names[2] and names.back() below.
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(names[0], "DEVICE_TYPE");
    EXPECT_EQ(names[1], "RECEIVER_MAC");
    EXPECT_EQ(names[2], "RECEIVER_IP");
    EXPECT_LT(positionOf(names, "SIGNAL_LOCK"), positionOf(names, "VBER"));
    // An absent VBER would give names.size() and let the ordering check above pass trivially, so
    // its presence is checked separately.
    EXPECT_LT(positionOf(names, "VBER"), names.size());
    EXPECT_EQ(names.back(), "CA_PROGRAM_STATUS_LIST");
    // List entries belong inside CA_PROGRAM_STATUS_LIST and must not be top-level children.
    for (const char* entry : {"PID", "PROGRAM_NUMBER", "CA_PROGRAM_NUMBER", "CA_PROGRAM_STATUS", "DESTINATION_MASK"})
        EXPECT_EQ(positionOf(names, entry), names.size()) << entry << " is a list entry";
    EXPECT_EQ(positionOf(names, "LBAND_FREQUENCY"), names.size()) << "a setting, not a status";

    EXPECT_STREQ(textOf(root, "DEVICE_TYPE"), "K60E");
    EXPECT_STREQ(textOf(root, "RECEIVER_IP"), "10.1.2.3");
    EXPECT_STREQ(textOf(root, "SIGNAL_LOCK"), "Locked");
    EXPECT_STREQ(textOf(root, "DATA_LOCK"), "No Lock") << "never decoded: the text of code 0";
    EXPECT_STREQ(textOf(root, "VBER"), "") << "never decoded: empty";
    EXPECT_STREQ(textOf(root, "CAM_STATUS"), "Ready");

    const TiXmlElement* list = root->FirstChildElement("CA_PROGRAM_STATUS_LIST");
    ASSERT_NE(list, nullptr);
    std::vector<std::string> seen;
    for (const TiXmlElement* e = list->FirstChildElement(); e != nullptr; e = e->NextSiblingElement()) {
        EXPECT_STREQ(e->Value(), "CA_PROGRAM_STATUS");
        EXPECT_EQ(childNames(e), (std::vector<std::string>{"PROGRAM_NUMBER", "PROGRAM_STATUS"}));
        // Index, number and status are joined into one string per entry so that the whole list is
        // compared at once.
        seen.push_back(std::string(e->Attribute("Index")) + " " + textOf(e, "PROGRAM_NUMBER") + " " +
                       textOf(e, "PROGRAM_STATUS"));
    }
    // The Index attribute keeps each entry's original position, so the survivors read 0 and 2, not
    // 0 and 1.
    EXPECT_EQ(seen, (std::vector<std::string>{"0 100 Decoding", "2 40000 Searching"}));
}

TEST(XmlDocuments, EachDocumentTakesItsOwnParameters)
{
    auto r = decodedK60E();
    // For each document this gives its root name, whether the root carries TIME_STAMP, and child
    // names that must and must not appear.
    struct Case {
        int (Receiver::*print)(FILE*);
        const char* root;
        bool timeStamp;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    };
    const Case cases[] = {
        {&Receiver::printReceiverXml, "RECEIVER", true, {"DEVICE_TYPE", "RECEIVER_IP", "SIGNAL_LOCK", "LBAND_FREQUENCY"},
         {"VBER", "CA_PROGRAM_STATUS_LIST", "PID"}},
        {&Receiver::printConfigurationXml, "RECEIVER_CONFIGURATION", false, {"DEVICE_TYPE", "LBAND_FREQUENCY"},
         {"SIGNAL_LOCK", "SUBNET_MASK"}},
        {&Receiver::printDefinitionXml, "RECEIVER_DEFINITION", false, {"DEVICE_TYPE", "SIZE_PID_LIST"},
         {"LBAND_FREQUENCY", "SIGNAL_LOCK"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        TiXmlDocument document;
        document.Parse(printed(*r, c.print).c_str());
        ASSERT_FALSE(document.Error());
        const TiXmlElement* root = document.RootElement();
        ASSERT_NE(root, nullptr);
        EXPECT_STREQ(root->Value(), c.root);
        EXPECT_EQ(root->Attribute("TIME_STAMP") != nullptr, c.timeStamp);
        const std::vector<std::string> names = childNames(root);
        // DEVICE_TYPE leads every document, as it does in the status document.
        EXPECT_EQ(names.front(), "DEVICE_TYPE");
        for (const char* name : c.present)
            EXPECT_LT(positionOf(names, name), names.size()) << name;
        for (const char* name : c.absent)
            EXPECT_EQ(positionOf(names, name), names.size()) << name;
    }
}

TEST(XmlDocuments, CamListOnlyForModelsWithACam)
{
    const auto packet = k60ReplyOf(kK60);
    K60 withoutCam(packet.data());
    // The plain K60 prints no CAM list at all, not even an empty one.
    EXPECT_EQ(printed(withoutCam, &Receiver::printStatusXml).find("CA_PROGRAM_STATUS_LIST"), std::string::npos);

    auto r = decodedK60E();
    r->setCurrentValue(SIZE_CA_PROGRAM_LIST, "0", 0);
    // With a list size of 0, the K60E still prints the list, as the empty element written exactly
    // "<CA_PROGRAM_STATUS_LIST />".
    EXPECT_NE(printed(*r, &Receiver::printStatusXml).find("<CA_PROGRAM_STATUS_LIST />"), std::string::npos);
}

std::string fixture(const std::string& name)
{
    // QVTS_FIXTURES names the directory that holds the expected documents.
    return readFile(std::string(QVTS_FIXTURES) + "/" + name);
}

TEST(XmlDocuments, StatusDocumentLayout)
{
    auto r = decodedK60E();
    const std::string text = printed(*r, &Receiver::printStatusXml);
    // The time stamp is replaced with "TIME" so the fixture stays fixed. Every other byte,
    // whitespace included, must match.
    EXPECT_EQ(fixture("status-k60e.xml"), std::regex_replace(text, kTimeStamp, "TIME"));
}

TEST(XmlDocuments, SavedDocumentIsThePrintedOne)
{
    auto r = decodedK60E();
    TempDirectory files;
    const std::string file = files.file("definition.xml");
    // Saving must write exactly what the print method produces for the same receiver.
    EXPECT_EQ(0, r->saveDefinitionXml(file));
    EXPECT_EQ(readFile(file), printed(*r, &Receiver::printDefinitionXml));

    // The "missing" directory is never created, so no file can be opened at this path.
    const std::string nowhere = files.path() + "/missing/status.xml";
    EXPECT_EQ(0, r->saveStatusXml(nowhere)) << "these wrappers answer 0 whatever happens";
    // access with F_OK fails when the file does not exist, confirming that nothing was written
    // despite the 0 result.
    EXPECT_NE(0, access(nowhere.c_str(), F_OK));
}

} // namespace
