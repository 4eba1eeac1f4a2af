#include "Server/ServerConnectionFactory.h"

#include "Server/ServerConnection.h"

CServerConnectionFactory::~CServerConnectionFactory() = default;

CBaseConnection* CServerConnectionFactory::CreateInstance() { return new CServerConnection(); }
