#pragma once
// A thread about to wait a long time on something outside (a language model) says so for the
// length of the wait. When that thread belongs to a pool that serves requests, the pool starts
// another thread in its place, so a slow model never takes a seat from the other requests.
// Anywhere else it does nothing.
namespace zarn {

// What a pool does when one of its threads starts or ends such a wait.
class PoolSuppleant {
 public:
  virtual void entrer_attente() = 0;
  virtual void sortir_attente() = 0;

 protected:
  ~PoolSuppleant() = default;
};

// The pool whose work the calling thread runs; a pool's threads set it once, when they start.
void rattacher_au_pool(PoolSuppleant* pool);

class AttenteLongue {
 public:
  AttenteLongue();
  ~AttenteLongue();
  AttenteLongue(const AttenteLongue&) = delete;
  AttenteLongue& operator=(const AttenteLongue&) = delete;

 private:
  PoolSuppleant* pool_;
};

}  // namespace zarn
