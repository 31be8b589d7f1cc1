// Setting a property under a key that comes from data (a file's column name, a reply's member).
// A plain assignment to "__proto__" sets the object's prototype instead of adding a key; this
// always makes an own, enumerable property, as JSON.parse does.
export function defineOwn(target: object, key: string, value: unknown): void {
  Object.defineProperty(target, key, { value, writable: true, enumerable: true, configurable: true })
}
