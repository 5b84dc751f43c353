# The headers a host includes, relative to the project folder; installed under
# include/ondex with their folders. A header listed here includes only headers
# listed here (the install test compiles each one on its own). Engine and
# protocol internals (GenericCP_Internal.h and the like) stay out.
set(ONDEX_PUBLIC_HEADERS
  UPnP/ControlPoint/Stack/Stack.h
  UPnP/ControlPoint/Stack/Command.h
  UPnP/ControlPoint/Stack/ControlPointModule.h
  UPnP/ControlPoint/Stack/StackControlPointModule.h
  UPnP/ControlPoint/Stack/Device.h
  UPnP/ControlPoint/Stack/CPContext.h
  UPnP/ControlPoint/Stack/CmdSearchDevices.h
  UPnP/ControlPoint/Stack/EvtIPAddressChanged.h
  UPnP/ControlPoint/Stack/CmdRetrieveURL.h
  UPnP/ControlPoint/Stack/CmdRetrieveURLInBuffer.h
  UPnP/ControlPoint/Stack/CmdPostURL.h
  UPnP/ControlPoint/Stack/CmdResolveHostName.h
  UPnP/ControlPoint/Stack/NameResolverModule.h
  UPnP/ControlPoint/Stack/CmdManuallyAddDevice.h
  UPnP/ControlPoint/Stack/CmdManuallyRemoveDevice.h
  UPnP/ControlPoint/Stack/CmdUserSpecific.h
  UPnP/ControlPoint/Stack/CmdSearcherInfo.h
  UPnP/ControlPoint/Stack/CmdDeviceAlive.h
  UPnP/ControlPoint/Stack/Ondex_Stack.h
  UPnP/ControlPoint/Stack/Ondex_EventSubscription.h
  UPnP/ControlPoint/Stack/Ondex_EventUnSubscription.h
  UPnP/ControlPoint/Stack/ServiceCallbackData.h
  UPnP/ControlPoint/Stack/OndexStatus.h
  UPnP/ControlPoint/Stack/OndexCommandIDs.h
  UPnP/Utilities/UPnPHook.h
  platform/ILib/ILibChain.h
  platform/ILib/ILibLifeTime.h
  platform/UPnPUtil/UPnPGroup.h
  platform/zo/zoArray.h
  platform/zo/zoCString.h
  platform/zo/zoCustomHashTable.h
  platform/zo/zoDLNAProtocolInfo.h
  platform/zo/zoGrowingBuffer.h
  platform/zo/zoPackedData.h
  platform/zo/zoRefCounted.h
  platform/zo/zoSocketPolicy.h
  platform/zoLog/zoAssert.h
  platform/zoLog/zoConfigFile.h
  platform/zoLog/zoExport.h
  platform/zoLog/zoLog.h
  zo/zo/Ref.h
  zo/zo/uint64.h)
