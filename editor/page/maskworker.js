// An opened mask's own instance of the module, in a worker: decoding a mask,
// check's survey of it, its view, its probe and its trace take seconds and
// hundreds of megabytes at full size, and the page answers the player
// meanwhile. A worker is ended (terminated) when its mask is closed, or its
// work cancelled, and its memory goes with it. The worker's script is the
// module's, from the page itself: the page stays one file that opens from disk.

let scriptUrl = null;
function workerScript() {
  if (!scriptUrl) {
    const source = document.getElementById('fendrake-module').textContent + `
      const ready = createFendrakeModule();
      let kept = null;  // the opened mask's bytes, for a trace
      onmessage = async ({ data }) => {
        const module = await ready;
        let reply;
        try {
        if (data.call === 'open') {
          // A file is read here, off the page's thread.
          kept = data.bytes instanceof Blob ? new Uint8Array(await data.bytes.arrayBuffer()) : data.bytes;
          reply = module.openMask(kept, data.name);
        } else if (data.call === 'view') {
          module.viewAlpha(...data.alpha);
          const view = module.maskView(...data.args);
          // A copy, byte for byte (a Uint8ClampedArray made from it converts each
          // byte on its own): the module's memory may move at its next call.
          reply = view.error !== undefined ? { error: view.error } : { rgba: new Uint8ClampedArray(view.rgba.slice().buffer) };
        } else if (data.call === 'probe') {
          reply = module.maskProbe(...data.args);
        } else if (data.call === 'bytes') {
          reply = { bytes: kept.slice() };
        } else if (data.call === 'trace') {
          reply = module.traceMask(data.bytes, data.name);
        } else if (data.call === 'simplify') {
          // The page's document read here, the simplify edit made on it and
          // the zone it makes handed back, the module's words with it.
          const opened = module.apply({ kind: 'open', text: data.text, name: data.name });
          const told = opened.error !== undefined ? opened : module.simplified(data.change);
          if (told.error !== undefined) reply = { error: told.error };
          else {
            const made = module.apply(data.change), zone = made.error === undefined ? module.zone(data.change.index) : null;
            reply = zone ? { told, shape: zone.shape, coords: zone.coords } : { error: made.error };
          }
        }
        } catch (e) {
          reply = { error: String((e && e.message) || e) };
        }
        const buffer = reply && (reply.rgba || reply.bytes);
        postMessage({ id: data.id, reply }, buffer ? [buffer.buffer] : []);
      };`;
    scriptUrl = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
  }
  return scriptUrl;
}

// The workers' script made once, as the page starts, not when a mask is opened.
export function prepareMaskWorkers() { workerScript(); }

// A new worker: ask(call, fields) gives a promise of its reply, which is
// {cancelled: true} once end() has ended it, or {error} when it failed.
export function maskWorker() {
  const worker = new Worker(workerScript());
  const waiting = new Map();
  let asked = 0;
  const answerAll = (reply) => { for (const resolve of waiting.values()) resolve(reply); waiting.clear(); };
  worker.onmessage = ({ data }) => {
    const resolve = waiting.get(data.id);
    waiting.delete(data.id);
    if (resolve) resolve(data.reply);
  };
  worker.onerror = (event) => { answerAll({ error: `the mask's worker stopped: ${event.message}` }); };
  return {
    // `transfer`: buffers of `fields` handed over, no longer the page's.
    ask(call, fields = {}, transfer = []) {
      return new Promise((resolve) => {
        const id = ++asked;
        waiting.set(id, resolve);
        worker.postMessage({ id, call, ...fields }, transfer);
      });
    },
    end() { worker.terminate(); answerAll({ cancelled: true }); },
  };
}
