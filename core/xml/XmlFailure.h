// What the reader of an XML file says when the file did not load: the
// document's own error, with a sentence more where that error alone would
// mislead.
#pragma once

#include <string>

class XmlDocument;

// For a file that is not empty but in which the parser found no element
// (random bytes, plain text): a sentence saying that the file is not XML or
// is damaged. "" for any other error.
std::wstring XmlFailureDetail(const XmlDocument& document, bool fileHasContent);
// The document's error text, followed by the detail when there is one.
std::wstring DescribeXmlFailure(const XmlDocument& document, bool fileHasContent);
