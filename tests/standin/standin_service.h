// What the stand-in service and repair tool share: the named events by which
// the repair tool stops the service and the service tells that it is ready.
#pragma once

// Set by the repair tool on "-S"; the service ends when it is set.
#define WHX_STANDIN_STOP_EVENT L"WhxSvcStandInStop"
// Set by the service once it holds its file open.
#define WHX_STANDIN_READY_EVENT L"WhxSvcStandInReady"
