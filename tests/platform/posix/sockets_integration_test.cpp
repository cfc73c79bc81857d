// The real sockets on the loopback interface: listening, accepting, reading what has
// arrived, writing, a peer that has gone, a port that another socket holds.
#include "platform/posix/platform_services.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <iostream>
#include <thread>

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
  EXPECT_EQ(net_.read_available(connection), "GET / HTTP/1.1\r\n\r\n");
  EXPECT_EQ(net_.read_available(connection), "");  // nothing left, and no waiting

  net_.write_all(connection, "answer");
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
  EXPECT_EQ(net_.read_available(connection), request);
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
  EXPECT_EQ(net_.read_available(connection).size(), kMaxRequestBytes);
  net_.close(connection);
}

TEST_F(SocketsTest, LargeWriteDeliversWhatTheKernelTakesWithoutWaiting) {
  LoopbackClient client(port_);
  const int connection = accept_soon(net_, listener_);
  ASSERT_NE(connection, 0);

  std::string body(1024 * 1024, '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>('a' + i % 26);
  std::string received;
  std::thread reader([&] { received = client.read_until_closed(); });
  net_.write_all(connection, body);
  net_.close(connection);
  reader.join();

  // A full send buffer ends the write; what arrived is the start of the body, intact.
  ASSERT_FALSE(received.empty());
  EXPECT_LE(received.size(), body.size());
  EXPECT_EQ(received, body.substr(0, received.size()));
  std::cout << "[ figures  ] " << received.size() << " of " << body.size() << " bytes delivered\n";
}

TEST_F(SocketsTest, WriteToAClientThatDoesNotReadNeverWaits) {
  LoopbackClient client(port_);
  const int connection = accept_soon(net_, listener_);
  ASSERT_NE(connection, 0);

  // Far more than the two socket buffers hold: a waiting write would never return.
  std::string body(64 * 1024 * 1024, '\0');
  for (size_t i = 0; i < body.size(); i += 4096) body[i] = static_cast<char>(i / 4096);
  net_.write_all(connection, body);
  net_.close(connection);

  const std::string received = client.read_until_closed();
  ASSERT_FALSE(received.empty());
  EXPECT_LT(received.size(), body.size());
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
  for (int attempt = 0; attempt < 5; ++attempt) {
    net_.write_all(connection, body);
    usleep(10000);
  }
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
    net.write_all(connection, "ok");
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
  EXPECT_EQ(net.read_available(0), "");
  net.write_all(0, "nothing");
  net.close(0);
}

}  // namespace
}  // namespace dialwise::platform::posix
