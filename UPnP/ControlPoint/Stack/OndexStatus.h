#ifndef UPNP_CONTROLPOINT_STACK_ONDEXSTATUS_H
#define UPNP_CONTROLPOINT_STACK_ONDEXSTATUS_H

// Completion and error codes of functions and commands. 0 is success; the
// library's own failures are negative. A SOAP fault completes with its UPnP
// errorCode (500 when that is not a number), another non-2xx answer with its
// HTTP status; internet push has codes of its own (0 to 10).
enum OndexStatus {
    kOndexStatus_OK = 0,
    // No answer; also: manual discovery unavailable.
    kOndexStatus_NoAnswer = -1,
    kOndexStatus_ManualDiscoveryUnavailable = -1,
    // A declared out-argument missing from an answer; an answer lacking what
    // the caller needs (an import URI, a stored size).
    kOndexStatus_MissingArgument = -2,
    kOndexStatus_StackNotRunning = -3,
    // No such service, action or command.
    kOndexStatus_NoSuchService = -4,
    // A DIDL-Lite result that is not well formed.
    kOndexStatus_BadDIDL = -5,
    // A body larger than the element maximum of a cache.
    kOndexStatus_BodyTooLarge = -6,
    // The device is being removed, or gone.
    kOndexStatus_DeviceRemoved = -7,
    // A stack event while the stack is not running.
    kOndexStatus_StackEventNotRunning = -8,
    // An upload refused by the server; a retrieval that failed.
    kOndexStatus_TransferFailed = -9,
    // An object class that an upload's create-class list does not admit.
    kOndexStatus_ClassNotAdmitted = -10,
    // An upload without answer.
    kOndexStatus_NoUploadAnswer = -11,
    // Event subscription failed for a service.
    kOndexStatus_SubscribeFailed = -12,
    // An action missing from the service's SCPD.
    kOndexStatus_ActionNotInSCPD = -13,
    kOndexStatus_UnsubscribeFailed = -14,
    // The same subscription or unsubscription is already running.
    kOndexStatus_AlreadyRunning = -15,
    // Subscribing while an unsubscription runs.
    kOndexStatus_UnsubscribeRunning = -16,
    // Unsubscribing while a subscription runs.
    kOndexStatus_SubscribeRunning = -17,
    // An upload resume the server does not support; a local image that the
    // printer's push module failed to publish.
    kOndexStatus_ResumeNotSupported = -18,
    kOndexStatus_PublishFailed = -18,
    // A local file that cannot be positioned for an upload; a print document
    // that failed to be made or published, or a missing local image.
    kOndexStatus_CannotPosition = -19,
    kOndexStatus_PrintDocumentFailed = -19,
    // A host name that does not resolve.
    kOndexStatus_UnresolvedHost = -22,
    // No memory while making a print document.
    kOndexStatus_NoMemory = -23,
    // An image that cannot be parsed or whose type the printer does not
    // support; an item without a suitable resource.
    kOndexStatus_UnsupportedImage = -24,
    kOndexStatus_EmptyGroupDocument = -25,
    kOndexStatus_GroupMasterNotFound = -26,
    kOndexStatus_GroupSlaveNotFound = -27,
    // A browse-cache fetch that found no server with its UDN.
    kOndexStatus_NoServer = -1,
    // A browse-cache fetch that was cancelled, or whose block is gone.
    kOndexStatus_FetchCancelled = -3,
    // ContentDirectory fault: no such object or container.
    kOndexStatus_UPnPNoSuchObject = 701
};

#endif
