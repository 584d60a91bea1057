/*
 * Words a failed load: the document's own error text, plus one sentence when the recorded error is
 * the empty-document one although the caller reports that the file had content.
 */
#include "core/xml/XmlFailure.h"

#include "core/xml/XmlDocument.h"

std::wstring XmlFailureDetail(const XmlDocument& document, bool fileHasContent)
{
    if (!fileHasContent || document.ErrorId() != XmlErrorDocumentEmpty)
        return {};
    return L"The file is not empty but holds no XML element: it is not an XML file, or it is damaged.";
}

std::wstring DescribeXmlFailure(const XmlDocument& document, bool fileHasContent)
{
    const std::wstring detail = XmlFailureDetail(document, fileHasContent);
    return detail.empty() ? document.ErrorText() : document.ErrorText() + L" " + detail;
}
