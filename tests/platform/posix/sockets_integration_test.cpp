// The real sockets on the loopback interface: listening, accepting, receiving what has
// arrived, sending what fits, a peer that has gone, a port that another socket holds.
#include "platform/posix/platform_services.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <iostream>
#include <string_view>

#include "tests/support/loopback_client.h"

namespace dialwise::platform::posix {
namespace {

using testing::LoopbackClient;

// Accepts with a few short pauses: a fresh connection may need a moment to reach the
// listen queue.
int accept_soon(Sockets& net, int listener) {
  for (int attempt = 0; attempt < 200; ++attempt) {
    if (const int connection = net.accept(listener)) return connection;
    usleep(5000);
  }
  return 0;
}

// As much of one request as a receive takes at most.
constexpr size_t kMaxBytes = 1 << 20;

// Sends with send_some until all is taken or it takes no more; the bytes taken.
size_t send_while_taken(Sockets& net, int connection, std::string_view bytes) {
  size_t taken = 0;
  while (taken < bytes.size()) {
    const long put = net.send_some(connection, bytes.substr(taken));
    if (put <= 0) break;
    taken += static_cast<size_t>(put);
  }
  return taken;
}

class SocketsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = testing::free_local_port();
    ASSERT_NE(port_, 0);
    listener_ = net_.open_listener(port_);
    ASSERT_NE(listener_, 0);
  }
  void TearDown() override { net_.close(listener_); }

  Sockets& net_ = posix_sockets();
  int port_ = 0;
  int listener_ = 0;
};

TEST_F(SocketsTest, ServesAClientFromAcceptToClose) {
  EXPECT_EQ(net_.accept(listener_), 0);  // nothing pending: no waiting

  LoopbackClient client(port_);
  ASSERT_TRUE(client.connected());
  ASSERT_TRUE(client.send_text("GET / HTTP/1.1\r\n\r\n"));
  const int connection = accept_soon(net_, listener_);
  ASSERT_NE(connection, 0);
  EXPECT_NE(connection, listener_);

  usleep(50000);
  EXPECT_EQ(net_.receive(connection, kMaxBytes).bytes, "GET / HTTP/1.1\r\n\r\n");
  const Sockets::Received nothing = net_.receive(connection, kMaxBytes);
  EXPECT_EQ(nothing.bytes, "");  // nothing left, and no waiting
  EXPECT_FALSE(nothing.ended);   // the client is still there

  EXPECT_EQ(net_.send_some(connection, "answer"), 6);
  net_.close(connection);
  EXPECT_EQ(client.read_until_closed(), "answer");
}

TEST_F(SocketsTest, OneReadTakesEverythingThatHasArrived) {
  LoopbackClient client(port_);
  std::string request(48 * 1024, '\0');
  for (size_t i = 0; i < request.size(); ++i) request[i] = static_cast<char>(i * 131 % 256);
  ASSERT_TRUE(client.send_text(request));
  client.disconnect();  // the end of the stream ends the read as well
  const int connection = accept_soon(net_, listener_);
  ASSERT_NE(connection, 0);
  usleep(100000);
  const Sockets::Received received = net_.receive(connection, kMaxBytes);
  EXPECT_EQ(received.bytes, request);
  EXPECT_TRUE(received.ended);
  net_.close(connection);
}

TEST_F(SocketsTest, AClientThatKeepsSendingGivesOneBoundedRead) {
  LoopbackClient client(port_);
  const int connection = accept_soon(net_, listener_);
  ASSERT_NE(connection, 0);
  // More than one read may take is already waiting, and more keeps coming.
  const std::string chunk(256 * 1024, 'x');
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(client.send_text(chunk));
  usleep(100000);
  EXPECT_EQ(net_.receive(connection, kMaxBytes).bytes.size(), kMaxBytes);
  net_.close(connection);
}

TEST_F(SocketsTest, SendingToAClientThatDoesNotReadNeverWaits) {
  LoopbackClient client(port_);
  const int connection = accept_soon(net_, listener_);
  ASSERT_NE(connection, 0);

  // Far more than the two socket buffers hold: a waiting send would never return.
  std::string body(64 * 1024 * 1024, '\0');
  for (size_t i = 0; i < body.size(); i += 4096) body[i] = static_cast<char>(i / 4096);
  const size_t taken = send_while_taken(net_, connection, body);
  EXPECT_GT(taken, 0u);
  EXPECT_LT(taken, body.size());
  EXPECT_EQ(net_.send_some(connection, body), 0);  // the buffers are full
  net_.close(connection);

  const std::string received = client.read_until_closed();
  EXPECT_EQ(received.size(), taken);
  EXPECT_EQ(received, body.substr(0, received.size()));
  std::cout << "[ figures  ] " << received.size() << " of " << body.size()
            << " bytes taken by the kernel for a client that was not reading\n";
}

TEST_F(SocketsTest, PeerThatHasGoneRaisesNoSigpipe) {
  // The default action of SIGPIPE ends the process; the writes must not trigger it.
  const auto previous = std::signal(SIGPIPE, SIG_DFL);
  LoopbackClient client(port_);
  const int connection = accept_soon(net_, listener_);
  ASSERT_NE(connection, 0);
  client.disconnect();
  usleep(20000);

  const std::string body(256 * 1024, 'x');
  long last = 0;
  for (int attempt = 0; attempt < 5; ++attempt) {
    last = net_.send_some(connection, body);
    usleep(10000);
  }
  EXPECT_EQ(last, -1);  // the peer's reset fails the connection
  net_.close(connection);
  std::signal(SIGPIPE, previous);
  SUCCEED() << "still running after writing to a closed peer";
}

TEST(SocketsPort, HeldPortGivesNoListenerUntilItIsFree) {
  Sockets& net = posix_sockets();
  const int port = testing::free_local_port();
  const int holder = testing::hold_port(port);
  ASSERT_GE(holder, 0);
  EXPECT_EQ(net.open_listener(port), 0);
  EXPECT_EQ(net.open_listener(port), 0);
  close(holder);

  const int listener = net.open_listener(port);
  EXPECT_NE(listener, 0);
  net.close(listener);
}

// A served request leaves the server's end of its connection in TIME_WAIT for a
// minute; a program started again at once still gets its port.
TEST(SocketsPort, APortThatServedARequestOpensAgainAtOnce) {
  Sockets& net = posix_sockets();
  const int port = testing::free_local_port();
  const int listener = net.open_listener(port);
  ASSERT_NE(listener, 0);
  LoopbackClient client(port);
  ASSERT_TRUE(client.connected());
  const int connection = accept_soon(net, listener);
  ASSERT_NE(connection, 0);
  ASSERT_TRUE(client.send_text("GET / HTTP/1.0\r\n\r\n"));
  EXPECT_GT(net.send_some(connection, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"), 0);
  net.close(connection);  // the server closes first: its end waits in TIME_WAIT
  EXPECT_NE(client.read_until_closed(2000), "");
  client.disconnect();
  net.close(listener);

  const int again = net.open_listener(port);
  EXPECT_NE(again, 0) << net.last_listener_failure();
  net.close(again);
}

// Why a listener could not open, in the system's words.
TEST(SocketsPort, AFailedListenerSaysWhy) {
  Sockets& net = posix_sockets();
  const int port = testing::free_local_port();
  const int holder = testing::hold_port(port);
  ASSERT_GE(holder, 0);
  EXPECT_EQ(net.open_listener(port), 0);
  EXPECT_EQ(net.last_listener_failure(), "Address already in use");
  close(holder);
  EXPECT_EQ(net.open_listener(70000), 0);
  EXPECT_EQ(net.last_listener_failure(), "Invalid argument");
}

TEST(SocketsPort, ClosedListenerRefusesConnections) {
  Sockets& net = posix_sockets();
  const int port = testing::free_local_port();
  const int listener = net.open_listener(port);
  ASSERT_NE(listener, 0);
  net.close(listener);
  LoopbackClient client(port);
  EXPECT_FALSE(client.connected());
}

TEST(SocketsPort, PortsOutsideTheTcpRangeFail) {
  for (const int port : {0, -1, 65536, 100000}) EXPECT_EQ(posix_sockets().open_listener(port), 0);
}

TEST(SocketsHandles, NeverZeroEvenOnDescriptorZero) {
  Sockets& net = posix_sockets();
  const int port = testing::free_local_port();
  // With standard input closed the next socket gets descriptor 0.
  const int saved_stdin = dup(0);
  ASSERT_GE(saved_stdin, 0);
  close(0);
  const int listener = net.open_listener(port);
  EXPECT_EQ(listener, 1);  // descriptor 0, and still a live handle
  {
    LoopbackClient client(port);
    EXPECT_TRUE(client.connected());
    const int connection = accept_soon(net, listener);
    EXPECT_GT(connection, 0);
    EXPECT_LE(connection, INT16_MAX);
    EXPECT_EQ(net.send_some(connection, "ok"), 2);
    net.close(connection);
    EXPECT_EQ(client.read_until_closed(), "ok");
  }
  net.close(listener);
  // Standard input comes back only once the listener has let go of descriptor 0.
  dup2(saved_stdin, 0);
  close(saved_stdin);
}

TEST(SocketsHandles, NoHandleIsHarmless) {
  Sockets& net = posix_sockets();
  EXPECT_EQ(net.accept(0), 0);
  const Sockets::Received received = net.receive(0, kMaxBytes);
  EXPECT_EQ(received.bytes, "");
  EXPECT_TRUE(received.ended);
  EXPECT_EQ(net.send_some(0, "nothing"), -1);
  net.close(0);
}

}  // namespace
}  // namespace dialwise::platform::posix
