#include "Server/Server.h"

CServer::~CServer() = default;
