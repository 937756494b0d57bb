#pragma once

// The application's requests still on their way, for the cleanup of screen tests.
//
// A test that ends while a page's request is unanswered must not tear down the page
// and the servers first: the request would then fail, and a failure alert that does
// not depend on the page (the error alert) would come up over the next test's page.
// cleanup() lets them be answered first:
//
//     void cleanup()
//     {
//         RequestsInFlight::waitUntilAnswered();
//         ... close alerts, then the window, then the servers
//     }
namespace RequestsInFlight {

// Replies the application still waits for (its HTTP clients' and the image loader's),
// not counting the requests a ScriptedHttpPeer keeps unanswered on purpose.
int count();

// Runs the event loop until count() is 0, also for requests only just started whose
// sending is still queued and for requests the answers start in turn, for at most
// timeoutMsec. False (with a warning naming the requests) when some are left.
bool waitUntilAnswered(int timeoutMsec = 10000);

} // namespace RequestsInFlight
