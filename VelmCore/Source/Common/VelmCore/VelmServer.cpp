#include "VelmServer.h"

const CFStringRef kURIServer = CFSTR("server");
const CFStringRef kCmdConnect = CFSTR("connect");
const CFStringRef kCmdConnectListener = CFSTR("connect_listener");
const CFStringRef kCmdMessage = CFSTR("message");
const CFStringRef kParamConnectionID = CFSTR("connection-id");
const CFStringRef kParamDirect = CFSTR("direct");
const CFStringRef kParamAPIVersion = CFSTR("api-version");
const CFStringRef kParamID = CFSTR("id");
const CFStringRef kParamName = CFSTR("name");
const CFStringRef kParamTaskID = CFSTR("task-id");
