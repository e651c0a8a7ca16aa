#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "device_link/port_exception.h"
#include "platform/manual_reset_event.h"

namespace lumo {

// What a transport hands to the one who drives it (the device link): every
// received byte, and the hooks around sending and collecting a reply.
class TransportClient {
 public:
  virtual ~TransportClient() = default;
  // Called on the reader thread for every byte. A result of 0 or more is a
  // reply for the waiting sender (replyCode and replyData filled); a negative
  // result is no reply.
  virtual int OnByte(std::uint8_t byte, std::uint8_t* replyCode,
                     std::vector<std::uint8_t>* replyData) = 0;
  // 0/false aborts the send.
  virtual bool BeforeSend(const std::uint8_t* /*frame*/, std::size_t /*length*/) { return true; }
  virtual void AfterSend(std::size_t /*length*/, std::size_t /*written*/) {}
  // false makes the sender wait for another reply.
  virtual bool AcceptReply(std::uint8_t /*replyCode*/, const std::vector<std::uint8_t>& /*data*/) {
    return true;
  }
};

// A reply published by the reader thread.
struct PublishedReply {
  int result = -1;
  std::uint8_t code = 0;
  std::vector<std::uint8_t> data;
};

// Base of the serial and pipe ports: owns the reader thread and the single
// reply slot (result lock + manual-reset reply event) that hands a decoded
// reply to the waiting sender.
class Transport {
 public:
  // Defaults: port 1, 2400 baud, handshake mode 0.
  explicit Transport(TransportClient* client, unsigned portNumber = 1, unsigned baudRate = 2400,
                     unsigned handshake = 0);
  virtual ~Transport();
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;

  void SetPort(unsigned portNumber) { portNumber_ = portNumber; }
  unsigned Port() const { return portNumber_; }
  unsigned BaudRate() const { return baudRate_; }
  unsigned Handshake() const { return handshake_; }
  bool IsOpen() const { return open_.load(); }

  // Opens the transport and starts the reader thread; throws CPortException.
  // A port that is still open is closed first, so Open always opens the port
  // of the current port number.
  virtual void Open() = 0;
  // Throws CPortException 2 when not open. Stops the reader (it ends at once:
  // it polls a stop signal together with the port), waits at most 3000 ms for
  // it and releases the port.
  virtual void Close();

  // Writes the whole frame within 50 ms + 5 ms per byte (logical); throws
  // CPortException 2 (not open), 512 (write failed) or 513 (time-out before all
  // bytes were taken). Writers on different threads (the sender, the reader's
  // acknowledgements) are serialised, so frames never interleave.
  void Write(const std::uint8_t* data, std::size_t length);

  // Restarts output that flow control from the line suspended, so that a
  // stray XOFF costs the request one send and not the rest of the run. The
  // sender calls it before each resend and when a request ends without
  // reply. Transports without flow control from the line do nothing.
  virtual void RestartOutput() {}

  // The reply slot.
  ManualResetEvent& ReplyEvent() { return replyEvent_; }
  // Takes the published reply under the result lock (leaves the slot empty).
  PublishedReply TakeReply();
  // Publishes a reply (reader thread) and sets the reply event.
  void PublishReply(int result, std::uint8_t code, std::vector<std::uint8_t> data);

 protected:
  // Starts the reader on a descriptor the subclass opened; readFd is polled
  // with the stop signal. Throws 768 when the stop signal or the thread cannot
  // be made.
  void StartReader(int readFd);
  // Asks the reader to end and joins it (up to 3000 ms of the program clock;
  // a reader that does not end is given up, never waited on forever: it then
  // touches neither this object nor the port descriptors any more).
  void StopReader();
  // The descriptor frames are written to (the port, or the pipe's write end).
  virtual int WriteDescriptor() const = 0;
  // Releases the descriptors after the reader stopped (called under WriteLock).
  virtual void ReleaseHandles() = 0;
  // Close without exceptions, for the destructors of the subclasses (the base
  // destructor cannot reach their ReleaseHandles any more).
  void CloseQuietly() noexcept;

  void SetOpen(bool open) { open_.store(open); }
  TransportClient* Client() const { return client_; }
  // Held while a frame is written and while descriptors are released.
  std::mutex& WriteLock() { return writeLock_; }

 private:
  struct ReaderShared;
  static void ReaderLoop(const std::shared_ptr<ReaderShared>& shared);

  TransportClient* client_;
  unsigned portNumber_;
  unsigned baudRate_;
  unsigned handshake_;
  std::atomic<bool> open_{false};

  std::mutex resultLock_;
  PublishedReply published_;
  ManualResetEvent replyEvent_;

  std::mutex writeLock_;
  std::shared_ptr<ReaderShared> reader_;
  std::thread readerThread_;
};

}  // namespace lumo
