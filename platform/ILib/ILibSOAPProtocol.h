#ifndef ILIB_ILIBSOAPPROTOCOL_H
#define ILIB_ILIBSOAPPROTOCOL_H

// SOAP 1.1 pieces of UPnP control requests.

#define ILibSOAP_EncodingStyleURI "http://schemas.xmlsoap.org/soap/encoding/"
#define ILibSOAP_EnvelopeNamespaceURI "http://schemas.xmlsoap.org/soap/envelope/"
// Body head up to the "<u:" that the action element continues.
#define ILibSOAP_EnvelopeHead                                                                                          \
    "<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope s:encodingStyle=\"" ILibSOAP_EncodingStyleURI               \
    "\" xmlns:s=\"" ILibSOAP_EnvelopeNamespaceURI "\"><s:Body><u:"
// Closes the action element, the body and the envelope.
#define ILibSOAP_EnvelopeTail "></s:Body></s:Envelope>"
#define ILibSOAP_ActionHeader "SOAPACTION"
#define ILibSOAP_ContentType "text/xml; charset=\"utf-8\""
// Version written in the action namespace and the SOAPACTION value.
#define ILibSOAP_ActionVersion 1
// Fault path of a UPnP error answer, element by element.
#define ILibSOAP_FaultPath "Envelope", "Body", "Fault", "detail", "UPnPError", "errorCode"

#endif
