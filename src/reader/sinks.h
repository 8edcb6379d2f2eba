// What long operations report to the front end that started them.
#pragma once

#include <cstdint>
#include <string>

namespace lithodex {

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void SetStatus(const std::string& text) = 0;
  virtual void SetProgressMin(int64_t n) = 0;
  virtual void SetProgressMax(int64_t n) = 0;
  virtual void SetProgressPosition(int64_t n) = 0;
  virtual void ShowProgress() = 0;
  virtual void HideProgress() = 0;
};

// Receives the relation entries found by a load: "0" and the decimal id of every relation
// that has pointer pages, then their names.
class RelationListSink {
 public:
  virtual ~RelationListSink() = default;
  virtual void AddRelation(const std::string& text) = 0;
  virtual void NameRelation(int32_t id, const std::string& name) = 0;
};

class NullProgressSink final : public ProgressSink {
 public:
  void SetStatus(const std::string&) override {}
  void SetProgressMin(int64_t) override {}
  void SetProgressMax(int64_t) override {}
  void SetProgressPosition(int64_t) override {}
  void ShowProgress() override {}
  void HideProgress() override {}
};

class NullRelationListSink final : public RelationListSink {
 public:
  void AddRelation(const std::string&) override {}
  void NameRelation(int32_t, const std::string&) override {}
};

}  // namespace lithodex
