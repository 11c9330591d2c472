#pragma once
// The directory's steps that must be atomic in Redis, as Lua scripts (the key layout is in
// Directory.h). Each takes the key prefix as ARGV[1] and reads the time from Redis, so that the
// hosts' clocks need not agree. Names are the last field of every value, so they may hold spaces.

namespace lobby::scripts {

// Helpers shared by the scripts: the time, and whether a host holds a room (open, waiting for its
// map, or freshly reserved) of that name at that port.
constexpr const char* kCommon = R"lua(
local p = ARGV[1]
local t = redis.call('TIME')
local now = tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000)
local function roomName(v)
  if not v then return false end
  return string.match(v, '^%S+ %S+ %S+ %S+ (.*)$')
end
local function holds(h, port, name, pendingMs)
  if redis.call('EXISTS', p .. 'host:' .. h) == 0 then return false end
  if roomName(redis.call('HGET', p .. 'rooms:' .. h, port)) == name then return true end
  local v = redis.call('HGET', p .. 'pending:' .. h, port)
  if not v then return false end
  local since, n = string.match(v, '^(%d+) %S+ (.*)$')
  return n == name and now - tonumber(since) < pendingMs
end
local function holder(entry)
  if not entry then return false, false end
  return string.match(entry, '^(.*) (%d+)$')
end
)lua";

// ARGV: prefix, host id, ttl ms, reservation ms, full (1: the host's rooms are all of them, what
// Redis had is dropped), peer, lobby, first, last, max, draining, a fresh version (for a full
// publish), removals, ups, addresses; then per removal: port, name; per room up: port, value,
// name, reserved port; per address: ip, count. Removals go first: a port may hold a new room.
// Returns the names another room holds already.
constexpr const char* kPublish = R"lua(
local id, ttl, pendingMs = ARGV[2], tonumber(ARGV[3]), tonumber(ARGV[4])
local hk, rk, pk, ak, nk = p .. 'host:' .. id, p .. 'rooms:' .. id, p .. 'pending:' .. id, p .. 'addrs:' .. id, p .. 'names'
local full = ARGV[5] == '1'
if full then
  redis.call('DEL', rk, ak)
  redis.call('HSET', hk, 'ver', ARGV[12])
end
redis.call('HSET', hk, 'peer', ARGV[6], 'lobby', ARGV[7], 'first', ARGV[8], 'last', ARGV[9], 'max', ARGV[10],
           'draining', ARGV[11])
local removals, ups, addrs = tonumber(ARGV[13]), tonumber(ARGV[14]), tonumber(ARGV[15])
local i = 16
for _ = 1, removals do
  local port, name = ARGV[i], ARGV[i + 1]
  i = i + 2
  redis.call('HDEL', rk, port)
  if redis.call('HGET', nk, name) == id .. ' ' .. port then redis.call('HDEL', nk, name) end
end
local taken = {}
for _ = 1, ups do
  local port, value, name, reserved = ARGV[i], ARGV[i + 1], ARGV[i + 2], ARGV[i + 3]
  i = i + 4
  redis.call('HSET', rk, port, value)
  for _, rp in ipairs({port, reserved}) do
    local v = redis.call('HGET', pk, rp)
    if v and string.match(v, '^%d+ %S+ (.*)$') == name then redis.call('HDEL', pk, rp) end
  end
  local mine = id .. ' ' .. port
  local cur = redis.call('HGET', nk, name)
  if cur ~= mine then
    local h, hp = holder(cur)
    if not h or h == id or not holds(h, hp, name, pendingMs) then
      redis.call('HSET', nk, name, mine)
    else
      taken[#taken + 1] = name
    end
  end
end
for _ = 1, addrs do
  local ip, n = ARGV[i], ARGV[i + 1]
  i = i + 2
  if n == '0' then redis.call('HDEL', ak, ip) else redis.call('HSET', ak, ip, n) end
end
if not full and (ups > 0 or removals > 0) then redis.call('HINCRBY', hk, 'ver', 1) end
redis.call('SADD', p .. 'hosts', id)
for _, k in ipairs({hk, rk, pk, ak}) do redis.call('PEXPIRE', k, ttl) end
return taken
)lua";

// ARGV: prefix, name, creator ip, rooms per address, reservation ms, ttl ms, then the hosts not to
// pick (they did not answer). Returns {"ok", host, port, peer}, {"taken"}, {"address", held} or
// {"full"}.
constexpr const char* kReserve = R"lua(
local name, ip = ARGV[2], ARGV[3]
local perAddress, pendingMs, ttl = tonumber(ARGV[4]), tonumber(ARGV[5]), tonumber(ARGV[6])
local skip = {}
for j = 7, #ARGV do skip[ARGV[j]] = true end
local nk = p .. 'names'
local h0, hp0 = holder(redis.call('HGET', nk, name))
if h0 and holds(h0, hp0, name, pendingMs) then return {'taken'} end
local held, best, bestFree, bestInfo = 0, false, 0, false
for _, h in ipairs(redis.call('SMEMBERS', p .. 'hosts')) do
  local hk = p .. 'host:' .. h
  if redis.call('EXISTS', hk) == 0 then
    redis.call('SREM', p .. 'hosts', h)
  else
    local pk = p .. 'pending:' .. h
    local pend = redis.call('HGETALL', pk)
    local waiting = 0
    for j = 1, #pend, 2 do
      local since, pip = string.match(pend[j + 1], '^(%d+) (%S+) ')
      if not since or now - tonumber(since) >= pendingMs then
        redis.call('HDEL', pk, pend[j])
      else
        waiting = waiting + 1
        if pip == ip then held = held + 1 end
      end
    end
    held = held + (tonumber(redis.call('HGET', p .. 'addrs:' .. h, ip)) or 0)
    local info = redis.call('HMGET', hk, 'max', 'draining', 'first', 'last', 'peer', 'next')
    if info[2] == '0' and info[1] and info[3] and info[4] and info[5] and not skip[h] then
      local free = tonumber(info[1]) - redis.call('HLEN', p .. 'rooms:' .. h) - waiting
      -- The most room free; of equals, the first id (so that equal hosts take turns).
      if free > bestFree or (free == bestFree and best and h < best) then best, bestFree, bestInfo = h, free, info end
    end
  end
end
if held >= perAddress then return {'address', tostring(held)} end
if not best then return {'full'} end
local first, last = tonumber(bestInfo[3]), tonumber(bestInfo[4])
local span = last - first + 1
local start = tonumber(bestInfo[6]) or first
if start < first or start > last then start = first end
local rk, pk = p .. 'rooms:' .. best, p .. 'pending:' .. best
for k = 0, span - 1 do
  local port = tostring(first + (start - first + k) % span)
  if redis.call('HEXISTS', rk, port) == 0 and redis.call('HEXISTS', pk, port) == 0 then
    redis.call('HSET', pk, port, string.format('%.0f', now) .. ' ' .. ip .. ' ' .. name)
    redis.call('PEXPIRE', pk, ttl)
    redis.call('HSET', nk, name, best .. ' ' .. port)
    redis.call('HSET', p .. 'host:' .. best, 'next', tostring(first + (start - first + k + 1) % span))
    return {'ok', best, port, bestInfo[5]}
  end
end
return {'full'}
)lua";

// ARGV: prefix, host, port, name: a reservation that did not become a room.
constexpr const char* kRelease = R"lua(
local h, port, name = ARGV[2], ARGV[3], ARGV[4]
local pk = p .. 'pending:' .. h
local v = redis.call('HGET', pk, port)
if v and string.match(v, '^%d+ %S+ (.*)$') == name then redis.call('HDEL', pk, port) end
if redis.call('HGET', p .. 'names', name) == h .. ' ' .. port and
   roomName(redis.call('HGET', p .. 'rooms:' .. h, port)) ~= name then
  redis.call('HDEL', p .. 'names', name)
end
return 1
)lua";

// ARGV: prefix, name. Returns {host, port, peer} of the open room of that name, or nil.
constexpr const char* kLookup = R"lua(
local h, port = holder(redis.call('HGET', p .. 'names', ARGV[2]))
if not h then return false end
local peer = redis.call('HGET', p .. 'host:' .. h, 'peer')
if not peer then return false end
local v = redis.call('HGET', p .. 'rooms:' .. h, port)
if not v then return false end
local state, name = string.match(v, '^(%S+) %S+ %S+ %S+ (.*)$')
if state ~= 'o' or name ~= ARGV[2] then return false end
return {h, port, peer}
)lua";

// ARGV: prefix, cursor, count, reservation ms: drops names whose room is gone; the next cursor.
constexpr const char* kSweep = R"lua(
local res = redis.call('HSCAN', p .. 'names', ARGV[2], 'COUNT', tonumber(ARGV[3]))
local kv = res[2]
for j = 1, #kv, 2 do
  local h, port = holder(kv[j + 1])
  if not h or not holds(h, port, kv[j], tonumber(ARGV[4])) then redis.call('HDEL', p .. 'names', kv[j]) end
end
return res[1]
)lua";

// ARGV: prefix, host id: the host and its rooms leave the fleet.
constexpr const char* kLeave = R"lua(
local id = ARGV[2]
local rooms = redis.call('HGETALL', p .. 'rooms:' .. id)
for j = 1, #rooms, 2 do
  local name = roomName(rooms[j + 1])
  if name and redis.call('HGET', p .. 'names', name) == id .. ' ' .. rooms[j] then
    redis.call('HDEL', p .. 'names', name)
  end
end
redis.call('DEL', p .. 'host:' .. id, p .. 'rooms:' .. id, p .. 'pending:' .. id, p .. 'addrs:' .. id)
redis.call('SREM', p .. 'hosts', id)
return 1
)lua";

}  // namespace lobby::scripts
